// The sign-up form and the registration: validation in order, the user-name limit, the country
// list, the sign-up record, the picture upload (default avatar, a made picture, failures) and
// the hand-over to the welcome screen.
#include "signup_fixture.h"

namespace wickora::test {
namespace {

// The checks run from user name to repeated password, and the first that fails gives the message.
// The wholly empty form therefore speaks of the user name alone.
TEST(SignUpValidation, FirstFailingCheckSpeaksInOrder) {
    struct Case {
        SignUpEntries e;
        bool signUp;
        std::optional<std::string> message;
    };
    const SignUpEntries ok{"ann", "Ann", "India", "ann@mail.test", "secret1", "secret1"};
    // Copies the valid entries and changes only what the case is about, so the message can be
    // traced to that one change.
    auto with = [&](auto change) {
        SignUpEntries e = ok;
        change(e);
        return e;
    };
    // Length is counted in characters, not bytes: "äöüßé" takes ten bytes in UTF-8 but is five
    // characters, and is refused like "abcde". Where a case changes only the password, the
    // repeated one no longer matches, yet the earlier password checks speak before the mismatch
    // does.
    const std::vector<Case> cases{
        {SignUpEntries{}, true, "All fields are mandatory. Please enter a username"},
        {with([](auto& e) { e.userName = "   "; }), true, "All fields are mandatory. Please enter a username"},
        {with([](auto& e) { e.userName = " ann lee "; }), true, "Username should not cantains the spaces"},
        {with([](auto& e) { e.name = " "; }), true, "All fields are mandatory. Please enter a display name"},
        {with([](auto& e) { e.country = ""; }), true, "All fields are mandatory. Please enter a country name"},
        {with([](auto& e) { e.email = "  "; }), true, "All fields are mandatory. Please enter an email."},
        {with([](auto& e) { e.password = " "; }), true, "All fields are mandatory. Please enter a password"},
        {with([](auto& e) { e.password = "sec ret1"; }), true, "Password should not cantains the spaces"},
        {with([](auto& e) { e.password = e.rePassword = "abcde"; }), true, "Password must have atleast 6 characters ."},
        {with([](auto& e) { e.password = e.rePassword = "äöüßé"; }), true, "Password must have atleast 6 characters ."},
        {with([](auto& e) { e.rePassword = "secret2"; }), true, "Both passwords does not match please try again."},
        // An e-mail's form is the backend's to judge.
        {with([](auto& e) { e.email = "not an address"; }), true, std::nullopt},
        {ok, true, std::nullopt},
        // The profile form has no passwords.
        {with([](auto& e) { e.password = e.rePassword = ""; }), false, std::nullopt},
        {with([](auto& e) { e.country = ""; e.password = ""; }), false, "All fields are mandatory. Please enter a country name"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validateSignUp(c.e, c.signUp), c.message)
            << c.e.userName << "/" << c.e.name << "/" << c.e.country << "/" << c.e.email << "/" << c.e.password;
    }
}

TEST(SignUpForm, FieldsInOrderWithTheirPlaceholdersAndReturnKeys) {
    SignupHarness h;
    struct Expected {
        const char* id;
        const char* placeholder;
        bool secure;
        tessel::ReturnKey key;
    };
    // The keyboard's key follows the flow of the form. "Done" closes a run of fields, so the
    // e-mail has it although the passwords come after, and the country field, which opens a list,
    // keeps the default key.
    const Expected fields[] = {{"username", "Username", false, tessel::ReturnKey::Next},
                               {"name", "Display Name", false, tessel::ReturnKey::Next},
                               {"country", "Select your country", false, tessel::ReturnKey::Default},
                               {"email", "Email", false, tessel::ReturnKey::Done},
                               {"password", "Password", true, tessel::ReturnKey::Next},
                               {"rePassword", "Re-enter password", true, tessel::ReturnKey::Done}};
    // Each field's position is compared with the one before, so the table's order is also the
    // order on the screen.
    double y = 0;
    for (const auto& f : fields) {
        auto* field = h.platform().textField(f.id);
        ASSERT_NE(field, nullptr) << f.id;
        EXPECT_EQ(field->placeholder, f.placeholder);
        EXPECT_EQ(field->secure, f.secure) << f.id;
        EXPECT_EQ(field->returnKey, f.key) << f.id;
        EXPECT_GT(field->y, y) << f.id << " lies below the field before it";
        y = field->y;
    }
    EXPECT_EQ(h.platform().textField("email")->keyboard, tessel::KeyboardType::Email);
    EXPECT_TRUE(h.run("expect \"Register\""));
    // The number tells where the picture comes from: 2 stands for the default avatar here, and it
    // becomes 1 once the player has made a picture.
    EXPECT_EQ(h.picture().checkForImageNumber(), 2) << "sign-up starts with the default avatar";

    // Return on the user name moves to the display name; on the re-entered password, nowhere.
    h.type("username", "ann");
    ASSERT_TRUE(h.run("return username"));
    EXPECT_EQ(h.platform().keyboardFocus(), h.platform().textField("name"));
    h.type("rePassword", "x");
    ASSERT_TRUE(h.run("return rePassword"));
    EXPECT_EQ(h.platform().keyboardFocus(), nullptr);
}

TEST(SignUpForm, ThirtyFirstCharacterIsCutWithTheAlertAndPasswordsLoseTheirSpaces) {
    SignupHarness h;
    // Exactly 30 characters are still accepted without a word.
    h.type("username", std::string(30, 'a'));
    EXPECT_EQ(h.alertText(), "");
    // Typing adds to what is there, so these two characters would make 32. The text is cut back to
    // the first 30, and the alert appears.
    h.type("username", "bé");
    EXPECT_EQ(h.platform().textField("username")->text(), std::string(30, 'a'));
    EXPECT_EQ(h.alertText(), SignUpForm::kUserNameTooLong);
    h.pressAlert("OK");

    // The spaces disappear from the field itself, not just from what is sent.
    h.type("password", " pw ");
    EXPECT_EQ(h.platform().textField("password")->text(), "pw");
}

TEST(SignUpForm, CountryFieldOpensTheListAndTakesTheChoice) {
    SignupHarness h;
    ASSERT_TRUE(h.run("type country \"x\""));
    h.advance(300);
    EXPECT_EQ(h.app->engine.scenes().overlay()->name(), kCountryListScene);
    EXPECT_FALSE(h.fieldVisible("username")) << "the fields hide under the overlay";
    ASSERT_TRUE(h.run("type search \"Ind\""));
    h.advance(300);
    ASSERT_TRUE(h.run("tap \"India\""));
    h.advance(300);
    // The field holds only the chosen name. The "x" that opened the list left no trace.
    EXPECT_EQ(h.platform().textField("country")->text(), "India");
    EXPECT_TRUE(h.fieldVisible("username"));
}

TEST(SignUpForm, InvalidFormAlertsAndSendsNothing) {
    SignupHarness h;
    h.type("username", "ann");
    h.submit();
    // With the user name filled in, the next check in order is the display name.
    EXPECT_EQ(h.alertText(), "All fields are mandatory. Please enter a display name");
    EXPECT_TRUE(h.requestsTo("/1/users").empty());
}

// Answers the installation update by itself, so tests have only the account creation and the
// upload to reply to. The handler is in place before the form is submitted.
struct Registration : SignupHarness {
    Registration() { transport().on("PUT", "/installations/inst-1$", [](const tessel::HttpRequest&) {
        return tessel::FakeReply{200, R"({"updatedAt":"x"})"};
    }); }
    // Updates and deletions of "/1/users/u9" contain the same text, so the method picks out the
    // creation. Gives null when none was sent.
    const tessel::RecordedRequest* creation() {
        for (const auto* r : requestsTo("/1/users"))
            if (r->request.method == "POST") return r;
        return nullptr;
    }
};

TEST(SignUpRegistration, DefaultAvatarIsUploadedAndThePlayerArrivesSignedIn) {
    Registration h;
    h.fill();
    h.submit();
    const auto* create = h.creation();
    ASSERT_NE(create, nullptr);
    const Json sent = h.bodyOf(*create);
    EXPECT_EQ(sent, (Json{{"username", "ann"}, {"name", "Ann"}, {"password", "secret1"}, {"photoTag", 1},
                          {"email", "ann@mail.test"}, {"installationId", "inst-1"}, {"countryName", "India"},
                          {"cumulativeScore", 0}, {"randomLimits", {{"lower", 1}, {"upper", 10}, {"pUpper", 5}}},
                          {"multiplier", Json::array()}}));
    EXPECT_EQ(h.app->activityIndicator.isPlaying, true);
    h.answerCreation();

    const auto uploads = h.requestsTo("/1/files/");
    ASSERT_EQ(uploads.size(), 1u);
    // With no picture chosen, the app's own default avatar file is what gets uploaded, byte for
    // byte.
    EXPECT_EQ(uploads[0]->uploadedBytes,
              fileBytes(std::filesystem::path(WICKORA_SOURCE_DIR) / "assets/images/LoginScene/defaultAvatar.png.txt"));
    h.answerUpload();

    // The requests to this address are filtered by method, so that only updates of the account are
    // counted.
    std::vector<Json> userUpdates;
    for (const auto* r : h.requestsTo("/1/users/u9"))
        if (r->request.method == "PUT") userUpdates.push_back(h.bodyOf(*r));
    ASSERT_EQ(userUpdates.size(), 1u) << "the picture only: the account already carries the installation";
    // The name and address in the image record are those the upload reply gave, so this update can
    // be made only after the upload. The test sends no reply to it, and the player still arrives
    // at the next scene.
    EXPECT_EQ(userUpdates[0], (Json{{"photoTag", 1},
                                    {"image", {{"__type", "Object"}, {"userType", "Parse"}, {"name", "abc_userPicture.png"},
                                               {"url", "https://backend.test/files/abc_userPicture.png"}}}}));
    const auto bind = h.requestsTo("/installations/inst-1");
    ASSERT_EQ(bind.size(), 1u);
    // Here the installation is told its user. The other direction was already covered by
    // installationId in the creation.
    EXPECT_EQ(h.bodyOf(*bind[0]), (Json{{"pushId", "u9"}}));
    h.advance(400);
    EXPECT_EQ(h.scene(), "CongratulationScene");
    EXPECT_TRUE(h.parse().isUserLogin());
    EXPECT_EQ(h.parse().getUserEmail(), " Ann@Mail.TEST ") << "the stored profile keeps the e-mail as typed";
    EXPECT_EQ(h.parse().getUserPhotoTag(), 1);
    EXPECT_FALSE(std::filesystem::exists(h.documents(kUserPicture))) << "the form's files go with it";
    EXPECT_TRUE(h.run("expect \"Next\""));
    ASSERT_TRUE(h.run("tap id=next"));
    h.advance(400);
    // The welcome scene comes between the registration and the menu, and the menu opens only after
    // its "Next" button is tapped.
    EXPECT_EQ(h.scene(), "MenuScene");
}

TEST(SignUpRegistration, MadePictureIsTheOneUploaded) {
    Registration h;
    h.fill();
    // Three pictures in one visit: each its own file, the last one is sent.
    for (int n : {3, 7, 14}) h.chooseAvatar(n);
    // The first file has no number and the later ones count from 2. Earlier files stay in place
    // while the form is open, so the upload has to pick the right one of three.
    for (const char* name : {"temporaryPicture.png", "temporaryPicture2.png", "temporaryPicture3.png"})
        EXPECT_TRUE(std::filesystem::exists(h.documents(name))) << name;
    EXPECT_EQ(h.picture().checkForImageNumber(), 1);
    h.submit();
    h.answerCreation();
    const auto uploads = h.requestsTo("/1/files/");
    ASSERT_EQ(uploads.size(), 1u);
    // Avatar 14 was chosen last. Comparing bytes shows which picture was sent, which the file
    // names alone would not.
    EXPECT_EQ(uploads[0]->uploadedBytes, fileBytes(std::filesystem::path(WICKORA_SOURCE_DIR) / avatarResource(14)));
}

// The account exists before the picture is uploaded, so a failed upload has to take it back.
// Otherwise the name "ann" would stay taken and a second try from the same form would be refused.
TEST(SignUpRegistration, FailedUploadRemovesTheAccountAndSaysWhy) {
    struct Case {
        tessel::FakeReply reply;
        std::string alert;
    };
    const std::vector<Case> cases{
        {tessel::FakeReply::offline(), Signup::kUploadFailed},
        // A refusal keeps the backend's own reason on screen.
        {tessel::FakeReply{400, R"({"code":130,"error":"The picture is larger than 2 MB. Please choose a smaller picture."})"},
         "Error: The picture is larger than 2 MB. Please choose a smaller picture."},
    };
    for (const auto& c : cases) {
        Registration h;
        h.fill();
        h.submit();
        h.answerCreation();
        h.answerUpload(c.reply);
        EXPECT_EQ(h.alertText(), c.alert);
        // Looks for the request that removes "u9", the id given in the creation reply. Exactly one
        // is expected for either kind of failure.
        std::vector<const tessel::RecordedRequest*> deletions;
        for (const auto* r : h.requestsTo("/1/users/u9"))
            if (r->request.method == "DELETE") deletions.push_back(r);
        EXPECT_EQ(deletions.size(), 1u);
        // The form comes back ready for another try: fields visible, indicator stopped, same
        // scene, and nobody signed in.
        EXPECT_TRUE(h.fieldVisible("username"));
        EXPECT_FALSE(h.app->activityIndicator.isPlaying);
        EXPECT_EQ(h.scene(), "Signup");
        EXPECT_TRUE(h.parse().isGuestUser());
    }
}

TEST(SignUpRegistration, TakenNameLeavesThePlayerOnTheForm) {
    Registration h;
    h.fill();
    h.submit();
    // Code 202 is shown with the app's own text, not with the error sentence in this reply. With
    // no account created, no picture is uploaded.
    ASSERT_TRUE(h.transport().respondTo("/1/users", tessel::FakeReply{400, R"({"code":202,"error":"Account already exists for this username."})"}));
    h.advance(300);
    EXPECT_EQ(h.alertText(), RestClient::kUsernameTakenMessage);
    EXPECT_TRUE(h.requestsTo("/1/files/").empty());
    EXPECT_TRUE(h.fieldVisible("username"));
    EXPECT_FALSE(h.app->activityIndicator.isPlaying);
    EXPECT_EQ(h.parse().getUsername(), "ann") << "the names are stored before the request";
}

TEST(SignUpRegistration, DeviceWithoutInstallationIsToldAndStaysAGuest) {
    Registration h;
    h.fill();
    h.submit();
    // Taken away only after submitting, so the creation has already gone out when the id
    // disappears. The hand-over that follows the upload is the step that finds none.
    h.app->notification.objectId.reset();  // the registration the screen asked for never came
    h.answerCreation();
    h.answerUpload();
    EXPECT_EQ(h.alertText(), DeviceHandOver::kNoPushRegistration);
    EXPECT_TRUE(h.parse().isGuestUser());
    EXPECT_EQ(h.scene(), "Signup");
}

TEST(SignUpBack, LeavingTheSignUpFormClearsTheStoredCountry) {
    SignupHarness h;
    // A country is stored first, since otherwise the final check could pass without the form
    // having cleared anything.
    h.parse().setUserCountry("India");
    ASSERT_TRUE(h.run("tap-at 29.6 18.5"));
    h.advance(400);
    EXPECT_EQ(h.scene(), "LoginScene");
    // Cleared means the word "None", not an empty string.
    EXPECT_EQ(h.parse().getUserCountry(), "None");
}

}  // namespace
}  // namespace wickora::test
