// The profile screen (statistics, the edit button, sign-out confirmed or not) and the profile
// form (save without change, the leave-without-saving question, a new picture alone).
#include "ProfileScene.h"
#include "signup_fixture.h"

namespace wickora::test {
namespace {

TEST(ProfileStats, FiveValuesFromTheUserRecord) {
    struct Case {
        Json user;
        double total, average, wins, draws, losses;
    };
    // The average is the score divided by all games and cut to a whole number: 100 / 3 gives 33. A
    // missing or non-numeric count is taken as 0, so the last row divides by its 4 wins: 2500 / 4
    // = 625. With no games the average is 0, and without gameStatus even a score of 120 shows a
    // total of 0.
    const std::vector<Case> cases{
        {Json{{"cumulativeScore", 120}}, 0, 0, 0, 0, 0},  // no results yet: all zero
        {Json{{"cumulativeScore", 0}, {"gameStatus", {{"wins", 0}, {"draws", 0}, {"losses", 0}}}}, 0, 0, 0, 0, 0},
        {Json{{"cumulativeScore", 100}, {"gameStatus", {{"wins", 1}, {"draws", 1}, {"losses", 1}}}}, 100, 33, 1, 1, 1},
        {Json{{"cumulativeScore", 2500}, {"gameStatus", {{"wins", 4}, {"losses", "x"}}}}, 2500, 625, 4, 0, 0},
    };
    for (const auto& c : cases) {
        const ProfileStats s = profileStats(c.user);
        EXPECT_EQ(s.total, c.total) << c.user.dump();
        EXPECT_EQ(s.average, c.average) << c.user.dump();
        EXPECT_EQ(s.wins, c.wins) << c.user.dump();
        EXPECT_EQ(s.draws, c.draws) << c.user.dump();
        EXPECT_EQ(s.losses, c.losses) << c.user.dump();
    }
}

// Starts with a player already signed in. The photo tag can be chosen because the edit button
// depends on it; the default, 1, is the one that shows the button.
struct ProfileHarness : SignInHarness {
    explicit ProfileHarness(int photoTag = 1) {
        Credentials c;
        c.sessionToken = "r:s1";
        c.userObjId = "u1";
        c.userName = "ann";
        c.name = "Ann";
        c.email = "ann@mail.test";
        c.countryName = "India";
        c.userPhotoTag = photoTag;
        c.multiplier = Json::array();
        parse().saveUserCredentials(c);
        parse().setInstallationId("inst-1");
        // Sign-out sends this id as installationId, and it matches the installation stored above
        // so that the later request to /installations/inst-1 can be recognised.
        app->notification.objectId = "inst-1";
    }
    // Entering the scene sends the request for the user record, so the reply can be given only
    // after enter(). The default record leads to the figures the first test looks for.
    void openProfile(tessel::FakeReply me = tessel::FakeReply{
                         200, R"({"objectId":"u1","cumulativeScore":1500,"gameStatus":{"wins":3,"draws":1,"losses":2}})"}) {
        enter("ProfileScene");
        ASSERT_TRUE(transport().respondTo("/1/users/me", std::move(me)));
        advance(300);
    }
};

TEST(ProfileScreen, ShowsTheStatisticsOrTheFailureText) {
    ProfileHarness h;
    h.openProfile();
    EXPECT_FALSE(h.app->activityIndicator.isPlaying);
    // From the default record: 1500 is shown as "1.5k", and 1500 divided by 3 + 1 + 2 games gives
    // 250. The 3, 1 and 2 are the wins, draws and losses themselves.
    for (const char* text : {"Ann", "Total Score", "Average Score", "Wins", "Draws", "Losses", "1.5k", "250", "3", "1", "2", "Logout"})
        EXPECT_TRUE(h.run(std::string("expect \"") + text + "\"")) << text;
    EXPECT_TRUE(h.run("expect-analytics PROFILE"));

    ProfileHarness offline;
    offline.openProfile(tessel::FakeReply::offline());
    EXPECT_TRUE(offline.run("expect-part \"Unable to load user stats.\""));
    EXPECT_TRUE(offline.run("expect-no \"Logout\""));
    EXPECT_TRUE(offline.run("expect-no \"Total Score\""));
}

TEST(ProfileScreen, OnlyEmailPlayersSeeTheEditButton) {
    for (int tag : {1, 0, -1}) {
        ProfileHarness h(tag);
        h.openProfile();
        // The driver is called directly because a failed tap is the expected result for tags 0 and
        // -1; its outcome is compared with whether the button should be there.
        EXPECT_EQ(h.harness.driver().execute("tap id=editProfile").ok, tag == 1) << "photo tag " << tag;
    }
    ProfileHarness h;
    h.openProfile();
    ASSERT_TRUE(h.run("tap id=editProfile"));
    h.advance(400);
    EXPECT_EQ(h.scene(), "Signup");
    EXPECT_EQ(h.platform().textField("name")->text(), "Ann");
    EXPECT_EQ(h.platform().textField("country")->text(), "India");
    EXPECT_EQ(h.platform().textField("password"), nullptr) << "no passwords in the profile form";
}

TEST(ProfileSignOut, ConfirmedSignOutClearsTheDevice) {
    ProfileHarness h;
    // Something has to be running before sign-out, or the later checks that the stack has stopped
    // and is empty would pass without proving anything.
    h.app->stackModule.startStackWithData(std::vector<MultiplierEntry>{{3, 1800}});
    h.openProfile();
    ASSERT_TRUE(h.app->stackModule.isRunning);
    ASSERT_TRUE(h.run("tap id=logout"));
    const auto calls = h.requestsTo("/functions/signOutUser");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(Json::parse(calls[0]->request.body), (Json{{"installationId", "inst-1"}}));
    EXPECT_TRUE(h.app->stackModule.isRunning) << "nothing stops before the backend confirms";
    ASSERT_TRUE(h.transport().respondTo("/functions/signOutUser", tessel::FakeReply{200, R"({"result":true})"}));
    h.advance(100);
    EXPECT_TRUE(h.parse().isGuestUser());
    EXPECT_FALSE(h.app->stackModule.isRunning);
    EXPECT_TRUE(h.app->stackModule.totalMultiplierData.empty());
    const auto unbind = h.requestsTo("/installations/inst-1");
    ASSERT_FALSE(unbind.empty());
    // The last request to the installation is the one that counts, as earlier ones may be in the
    // log. The null pushId is what takes the push address off the signed-out device.
    EXPECT_EQ(Json::parse(unbind.back()->request.body), (Json{{"pushId", nullptr}}));
    h.advance(300);
    EXPECT_EQ(h.scene(), "Splash");
}

TEST(ProfileSignOut, UnconfirmedSignOutChangesNothing) {
    // An explicit refusal and a lost connection are treated alike: the player stays signed in and
    // on the profile screen.
    for (const auto& reply : {tessel::FakeReply{200, R"({"result":false})"}, tessel::FakeReply::offline()}) {
        ProfileHarness h;
        // Without an id the request is still sent, with an empty string in place of the
        // installation.
        h.app->notification.objectId.reset();
        h.openProfile();
        ASSERT_TRUE(h.run("tap id=logout"));
        const auto calls = h.requestsTo("/functions/signOutUser");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(Json::parse(calls[0]->request.body), (Json{{"installationId", ""}})) << "no installation: an empty id";
        ASSERT_TRUE(h.transport().respondTo("/functions/signOutUser", reply));
        h.advance(400);
        EXPECT_TRUE(h.parse().isUserLogin());
        EXPECT_EQ(h.scene(), "ProfileScene");
        // The installation is released after a confirmed sign-out, so no request for it may appear
        // here.
        EXPECT_TRUE(h.requestsTo("/installations/").empty());
    }
}

// Opens the sign-up scene with "from" set to "Profile", which turns it into the form for editing
// an existing player.
struct ProfileForm : ProfileHarness {
    ProfileForm() {
        app->engine.scenes().gotoScene("Signup", tessel::SceneOptions{.params = {{"from", "Profile"}}});
        advance(300);
    }
    // The cast is unchecked, so this may be called only while the form is the current scene, not
    // after a save or the back button has left it.
    Signup& screen() { return *static_cast<Signup*>(app->engine.scenes().currentScene()); }
    // Keeps just the PUT requests, because the same address may be used with other methods. The
    // pointers refer to the transport's own log and are fetched again after each further step.
    std::vector<const tessel::RecordedRequest*> userUpdates() {
        std::vector<const tessel::RecordedRequest*> out;
        for (const auto* r : requestsTo("/1/users/u1"))
            if (r->request.method == "PUT") out.push_back(r);
        return out;
    }
    // The full qualification is needed: inside the struct the plain name would find this member
    // and not the free function.
    void chooseAvatar(int n) { wickora::test::chooseAvatar(*this, *screen().form()->displayPicture, n); }
    void back() {
        ASSERT_TRUE(run("tap-at 29.6 18.5"));
        advance(300);
    }
};

TEST(ProfileEdit, SaveWithoutChangeGoesBackWithoutARequest) {
    ProfileForm h;
    // Read this one by its result, not its name: it returns true for a form nobody has touched.
    EXPECT_TRUE(h.screen().form()->anyChangeHappened());
    ASSERT_TRUE(h.run("tap id=Submit"));
    h.advance(400);
    EXPECT_EQ(h.scene(), "ProfileScene");
    EXPECT_TRUE(h.userUpdates().empty());
}

TEST(ProfileEdit, ChangedFieldsAreSentAndStored) {
    ProfileForm h;
    // Typing adds to what the field already holds, so "Ann" becomes "Ann Lee". The capital X typed
    // into the email arrives in lower case at the end of the address.
    ASSERT_TRUE(h.run("type name \" Lee\""));
    ASSERT_TRUE(h.run("type email \"X\""));
    ASSERT_TRUE(h.run("tap id=Submit"));
    h.advance(400);
    const auto sent = h.userUpdates();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Json::parse(sent[0]->request.body),
              (Json{{"username", "ann"}, {"name", "Ann Lee"}, {"email", "ann@mail.testx"}, {"countryName", "India"}}));
    // The new name and email are checked in the stored profile after the backend has accepted
    // them.
    ASSERT_TRUE(h.transport().respondTo("/1/users/u1", tessel::FakeReply{200, R"({"updatedAt":"x"})"}));
    h.advance(400);
    EXPECT_EQ(h.parse().getName(), "Ann Lee");
    EXPECT_EQ(h.parse().getUserEmail(), "ann@mail.testx");
    EXPECT_EQ(h.scene(), "ProfileScene");
}

TEST(ProfileEdit, LeavingWithChangesAsksFirst) {
    {
        // The block ends this form's app before the second one is built below.
        ProfileForm h;
        h.back();
        EXPECT_EQ(h.scene(), "ProfileScene") << "nothing changed: straight back";
    }
    // A new picture, then "No": nothing is sent and the picture files go.
    ProfileForm h;
    // A chosen picture counts as a change by itself, even though no text field was edited.
    h.chooseAvatar(4);
    h.back();
    EXPECT_EQ(h.alertText(), Signup::kLeaveQuestion);
    EXPECT_FALSE(h.fieldVisible("name"));
    h.pressAlert("No");
    h.advance(300);
    EXPECT_EQ(h.scene(), "ProfileScene");
    EXPECT_TRUE(h.requestsTo("/1/files/").empty());
    EXPECT_TRUE(h.userUpdates().empty());
    for (const char* name : {"temporaryPicture.png", kUserPicture})
        EXPECT_FALSE(std::filesystem::exists(h.app->engine.directories().documents / name)) << name;
}

TEST(ProfileEdit, NewPictureAloneIsUploadedThenTheFieldsAreSent) {
    ProfileForm h;
    // Three requests follow one another: the picture's upload, a PUT that ties the uploaded file
    // to the player, and a PUT with the text fields. Each is answered before the next is looked
    // for, since the second needs the name and url from the first reply.
    h.chooseAvatar(9);
    h.back();
    h.pressAlert("Yes");
    const auto uploads = h.requestsTo("/1/files/");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0]->uploadedBytes, fileBytes(std::filesystem::path(WICKORA_SOURCE_DIR) / avatarResource(9)));
    ASSERT_TRUE(h.transport().respondTo("/1/files/", tessel::FakeReply{201, R"({"name":"n9.png","url":"https://backend.test/n9.png"})"}));
    h.advance(300);
    auto sent = h.userUpdates();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Json::parse(sent[0]->request.body),
              (Json{{"photoTag", 1}, {"image", {{"__type", "Object"}, {"userType", "Parse"}, {"name", "n9.png"}, {"url", "https://backend.test/n9.png"}}}}));
    ASSERT_TRUE(h.transport().respondTo("/1/users/u1", tessel::FakeReply{200, R"({"updatedAt":"x"})"}));
    h.advance(300);
    // The list is fetched anew because the earlier one was built before this request. Index 1 is
    // the PUT with the fields, sent although none of them changed.
    sent = h.userUpdates();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Json::parse(sent[1]->request.body),
              (Json{{"username", "ann"}, {"name", "Ann"}, {"email", "ann@mail.test"}, {"countryName", "India"}}));
    ASSERT_TRUE(h.transport().respondTo("/1/users/u1", tessel::FakeReply{200, R"({"updatedAt":"x"})"}));
    h.advance(400);
    EXPECT_EQ(h.scene(), "ProfileScene");
    // With no stored image the empty Json gives null here, so the comparison fails cleanly and no
    // empty optional is dereferenced.
    EXPECT_EQ(h.parse().getUserImage().value_or(Json())["url"], "https://backend.test/n9.png");
}

TEST(ProfileEdit, FailedPictureUploadLeavesTheProfileAsItWas) {
    ProfileForm h;
    h.chooseAvatar(9);
    ASSERT_TRUE(h.run("tap id=Submit"));
    h.advance(400);
    // The upload comes first in the chain, so when it fails neither PUT is sent and the stored
    // image stays absent.
    ASSERT_TRUE(h.transport().respondTo("/1/files/", tessel::FakeReply::offline()));
    h.advance(300);
    EXPECT_EQ(h.alertText(), Signup::kUploadFailed);
    EXPECT_TRUE(h.userUpdates().empty());
    EXPECT_FALSE(h.parse().getUserImage().has_value());
    // The form is still open and usable after the failure: its fields are back and the busy
    // indicator has stopped.
    EXPECT_TRUE(h.fieldVisible("name"));
    EXPECT_FALSE(h.app->activityIndicator.isPlaying);
}

}  // namespace
}  // namespace wickora::test
