// The sign-in screen: validation, the request, the other-device question and the device
// hand-over with its retries; the password-reset overlay.
#include "signin_fixture.h"

#include "SignIn.h"
#include "utilities/ForgotPassword.h"

namespace wickora::test {
namespace {

// This account names no installation, so the hand-over starts without a question.
const char* kUser = R"({"objectId":"u1","username":"ann","name":"Ann","sessionToken":"r:s1","countryName":"India"})";
// The same account bound to "other-inst", which differs from the harness's "inst-1" and so brings
// up the other-device question.
const char* kUserElsewhere =
    R"({"objectId":"u1","username":"ann","name":"Ann","sessionToken":"r:s1","installationId":"other-inst"})";

// No value means the entry passes. Outer spaces are ignored before the inner ones are judged: "
// " counts as empty, "  ann  " passes, and "ann lee" is refused. The user name is checked before
// the password, so two empty fields report only the user name.
TEST(SignInValidation, FirstFailingCheckSpeaks) {
    struct Case {
        std::string user, pass;
        std::optional<std::string> message;
    };
    const std::vector<Case> cases{
        {"", "", "All fields are mandatory.Please enter a username"},
        {"   ", "pw", "All fields are mandatory.Please enter a username"},
        {"ann lee", "pw", "Username should not cantains the spaces"},
        {"ann", " ", "All fields are mandatory. Please enter a password"},
        {"ann", "p w", "Password should not cantains the spaces"},
        {"  ann  ", " pw ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(validateSignIn(c.user, c.pass), c.message) << c.user << "/" << c.pass;
}

struct SignInScreen : SignInHarness {
    SignInScreen() {
        // The installation is set before the scene is entered, so the screen has one from its
        // start. The test for a missing installation takes it away again afterwards.
        app->notification.objectId = "inst-1";
        enter("SignIn");
    }
    // Stops with the log-in request still waiting for its reply. Each test then answers it as its
    // case needs, or looks at the screen while it waits.
    void signIn(const std::string& user, const std::string& pass) {
        ASSERT_TRUE(run("type username \"" + user + "\""));
        ASSERT_TRUE(run("type password \"" + pass + "\""));
        ASSERT_TRUE(run("tap id=signin"));
        advance(150);
    }
    // Counts each request to this installation so far, failed ones included, which is what lets
    // the retry test count attempts.
    int installationUpdates() { return static_cast<int>(requestsTo("/installations/inst-1").size()); }
};

TEST(SignInScreen, SendsTrimmedNamesAndRefusesBadOnesWithoutARequest) {
    SignInScreen h;
    h.signIn("ann lee", "pw");
    EXPECT_EQ(h.alertText(), "Username should not cantains the spaces");
    EXPECT_TRUE(h.requestsTo("/1/login").empty());
    EXPECT_TRUE(h.fieldVisible("username"));
    h.pressAlert("OK");

    // Typing adds to the text already in a field, so the refused entry has to be emptied or the
    // second attempt would be joined to "ann lee".
    h.platform().textField("username")->setText("");
    h.platform().textField("password")->setText("");
    h.signIn("  ann  ", "pw");
    const auto logins = h.requestsTo("/1/login");
    ASSERT_EQ(logins.size(), 1u);
    // The name is sent without its outer spaces. Checking the end of the address also fixes the
    // order of the parameters, password before username, and shows that nothing follows them.
    EXPECT_TRUE(logins[0]->request.url.ends_with("login?password=pw&username=ann")) << logins[0]->request.url;
    // The log-in is deliberately left unanswered, so this is the waiting state: indicator running,
    // fields hidden.
    EXPECT_TRUE(h.app->activityIndicator.isPlaying);
    EXPECT_FALSE(h.fieldVisible("username")) << "fields hide while the request runs";
}

// A refusal by the backend and a missing connection have different texts but must leave the screen
// in the same state: fields back, indicator stopped, and the player still a guest.
TEST(SignInScreen, WrongPasswordAndOfflineAlertAndBringTheFieldsBack) {
    struct Case {
        tessel::FakeReply reply;
        std::string message;
    };
    const std::vector<Case> cases{
        {tessel::FakeReply{404, R"({"code":101,"error":"Invalid username/password."})"}, DeviceHandOver::kWrongLogin},
        {tessel::FakeReply::offline(), DeviceHandOver::kOffline},
    };
    for (const auto& c : cases) {
        SignInScreen h;
        h.signIn("ann", "pw");
        ASSERT_TRUE(h.transport().respondTo("/1/login", c.reply));
        h.advance(300);
        EXPECT_EQ(h.alertText(), c.message);
        EXPECT_TRUE(h.fieldVisible("username"));
        EXPECT_FALSE(h.app->activityIndicator.isPlaying);
        EXPECT_TRUE(h.parse().isGuestUser());
    }
}

// Walks the chain one reply at a time: log-in, installation update, user update, and only then the
// stored profile and the menu. A request exists only once the one before it has been answered, so
// the replies cannot be given in another order.
TEST(SignInScreen, HandOverBindsTheInstallationThenStoresAndOpensTheMenu) {
    SignInScreen h;
    h.signIn("ann", "pw");
    ASSERT_TRUE(h.transport().respondTo("/1/login", tessel::FakeReply{200, kUser}));
    h.advance(50);
    EXPECT_TRUE(h.parse().isGuestUser()) << "nothing is stored before the hand-over";
    ASSERT_TRUE(h.transport().respondTo("/installations/inst-1", tessel::FakeReply{200, "{}"}));
    h.advance(50);
    const auto updates = h.requestsTo("/users/u1");
    ASSERT_EQ(updates.size(), 1u);
    // The user record is told its new installation. The other two keys are sent as null, not left
    // out, and the comparison would fail if they were missing.
    EXPECT_EQ(Json::parse(updates[0]->request.body),
              (Json{{"installationId", "inst-1"}, {"userDevice", nullptr}, {"deviceToken", nullptr}}));
    ASSERT_TRUE(h.transport().respondTo("/users/u1", tessel::FakeReply{200, "{}"}));
    h.advance(400);
    EXPECT_TRUE(h.parse().isUserLogin());
    EXPECT_EQ(h.parse().getUserCountry(), "India");
    // The log-in reply has no photo tag, yet 1 is stored for this kind of log-in. The Facebook
    // path below ends with 0.
    EXPECT_EQ(h.parse().getUserPhotoTag(), 1);
    EXPECT_EQ(h.scene(), "MenuScene");
}

TEST(SignInScreen, AnotherDeviceIsAskedAboutAndNoLeavesAGuest) {
    SignInScreen h;
    h.signIn("ann", "pw");
    ASSERT_TRUE(h.transport().respondTo("/1/login", tessel::FakeReply{200, kUserElsewhere}));
    h.advance(300);
    EXPECT_EQ(h.alertText(), DeviceHandOver::kOtherDeviceQuestion);
    h.pressAlert("No");
    // The question comes before the first step of the hand-over, so a "No" has nothing to undo: no
    // installation was touched and nothing was stored.
    EXPECT_EQ(h.installationUpdates(), 0);
    EXPECT_TRUE(h.parse().isGuestUser());
    EXPECT_TRUE(h.fieldVisible("username"));
    EXPECT_EQ(h.scene(), "SignIn");
}

TEST(SignInScreen, ThreeFailedInstallationUpdatesAskToRetryWhichStartsOver) {
    SignInScreen h;
    // This handler fails each attempt at once, so the retries run by themselves within the 500 ms
    // below without a reply from the test.
    h.transport().on("PUT", "/installations/inst-1", [](const tessel::HttpRequest&) {
        return tessel::FakeReply{500, R"({"code":1,"error":"Internal server error."})"};
    });
    h.signIn("ann", "pw");
    ASSERT_TRUE(h.transport().respondTo("/1/login", tessel::FakeReply{200, kUser}));
    h.advance(500);
    EXPECT_EQ(h.installationUpdates(), 3);
    EXPECT_EQ(h.alertText(), DeviceHandOver::kPushNotConfigured);
    EXPECT_FALSE(h.app->activityIndicator.isPlaying);
    auto* screen = dynamic_cast<SignIn*>(h.app->engine.scenes().currentScene());
    ASSERT_NE(screen, nullptr);
    // Once the three attempts are used up, the counter stands at 1 again, so the next round starts
    // with a full set.
    EXPECT_EQ(screen->handOver().counter, 1);

    // The failing handler must go before Retry is pressed. The fourth update then stays unanswered
    // and the count rests at 4. With the handler in place, further failures would follow and raise
    // it.
    h.transport().clearHandlers();
    h.pressAlert("Retry");
    EXPECT_EQ(h.installationUpdates(), 4) << "Retry starts again at the installation update";
    EXPECT_TRUE(h.parse().isGuestUser());
}

TEST(SignInScreen, WithoutAnInstallationTheDeviceCannotBeRegistered) {
    SignInScreen h;
    // Removing the installation after the screen has opened, but before the hand-over, shows that
    // it is looked up when needed. The log-in itself succeeds, and the player still remains a
    // guest.
    h.app->notification.objectId.reset();
    h.signIn("ann", "pw");
    ASSERT_TRUE(h.transport().respondTo("/1/login", tessel::FakeReply{200, kUser}));
    h.advance(300);
    EXPECT_EQ(h.alertText(), DeviceHandOver::kNoPushRegistration);
    EXPECT_TRUE(h.parse().isGuestUser());
    EXPECT_TRUE(h.fieldVisible("password"));
}

TEST(SocialCountryStep, BackingOutLogsOutOfTheProviderAndLeavesTheLogInScreen) {
    // Twitter's access is set up in both rounds. In the Facebook round it must survive backing
    // out, and in the Twitter round it must be gone, which is why the expected value below is
    // simply the loop's flag.
    for (const bool facebook : {true, false}) {
        SignInHarness h;
        h.enter("LoginScene");
        auto& utility = h.app->utility;
        utility.facebookHandler.isLogin = facebook;
        utility.twitterHandler.link().accessToken = "AT";
        // The access lives in two places, the link in memory and the stored credentials. Both are
        // filled because both are checked afterwards.
        h.platform().credentials().set("twitter.access", R"({"accessToken":"AT"})");
        // The country step is started directly, so no exchange with either provider has to be
        // played through first.
        h.app->loginButtonsHandler.askCountry();
        h.advance(300);
        ASSERT_TRUE(h.run("wait-for \"Select Country\" 500"));
        ASSERT_TRUE(h.run("tap-at 30 18"));
        h.advance(300);
        EXPECT_FALSE(utility.facebookHandler.isLogin);
        EXPECT_EQ(utility.twitterHandler.link().isAuthorised(), facebook) << "Twitter's access goes only on its own path";
        EXPECT_EQ(h.platform().credentials().get("twitter.access").has_value(), facebook);
        EXPECT_EQ(h.scene(), "LoginScene");
        EXPECT_TRUE(h.requestsTo("/1/users").empty()) << "nothing is sent to the backend";
    }
}

// Four requests follow one another: the account log-in, the country update, the installation
// update and the user update of the hand-over. The log-in reply says India while the player chose
// Sri Lanka, so the end of the test can tell which of the two was stored.
TEST(SocialCountryStep, TheChosenCountryIsSentSetAndStoredAfterTheHandOver) {
    SignInHarness h;
    h.app->notification.objectId = "inst-1";
    h.enter("LoginScene");
    auto& fb = h.app->utility.facebookHandler;
    fb.isLogin = true;
    fb.mainEventResponse = {{"id", "1000"}, {"name", "Ada"}};
    fb.fbAccessTokens = "tok";
    h.app->loginButtonsHandler.askCountry();
    h.advance(300);
    // The search ignores case: "sri" brings up "Sri Lanka".
    ASSERT_TRUE(h.run("type search \"sri\""));
    ASSERT_TRUE(h.run("tap \"Sri Lanka\""));
    h.advance(100);
    const auto logins = h.requestsTo("/1/users");
    // The count holds only at this point, because later updates to "/1/users/u9" contain the same
    // text.
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(Json::parse(logins[0]->request.body)["countryName"], "Sri Lanka");
    ASSERT_TRUE(h.transport().respondTo("/1/users", tessel::FakeReply{200, R"({"objectId":"u9","username":"x1","sessionToken":"r:f","countryName":"India"})"}));
    h.advance(50);
    const auto update = h.requestsTo("/1/users/u9");
    ASSERT_EQ(update.size(), 1u);
    EXPECT_EQ(Json::parse(update[0]->request.body), (Json{{"countryName", "Sri Lanka"}}));
    // A failed country update does not stop the log-in. The hand-over goes on, and the chosen
    // country is still the one stored at the end.
    ASSERT_TRUE(h.transport().respondTo("/1/users/u9", tessel::FakeReply{500, R"({"code":1,"error":"x"})"}));
    h.advance(50);
    ASSERT_TRUE(h.transport().respondTo("/installations/inst-1", tessel::FakeReply{200, "{}"}));
    h.advance(50);
    // The same address as the country update, which has already been answered, so this reply goes
    // to the hand-over's own user update.
    ASSERT_TRUE(h.transport().respondTo("/1/users/u9", tessel::FakeReply{200, "{}"}));
    h.advance(400);
    EXPECT_TRUE(h.parse().isUserLogin());
    EXPECT_EQ(h.parse().getUserCountry(), "Sri Lanka");
    EXPECT_EQ(h.parse().getUserPhotoTag(), 0);
    // The log-in reply carries only the username "x1", so the display name has to come from the
    // provider's response set at the start.
    EXPECT_EQ(h.parse().getName(), "Ada");
}

// Return and "Done" give the same alert while the field is empty. They differ once it holds text:
// Return then sends no request.
TEST(ForgotPasswordOverlay, EmptyTextIsRefusedAndTheReturnKeyNeverSends) {
    SignInScreen h;
    ASSERT_TRUE(h.run("tap \"Forgot Password\""));
    h.advance(300);
    ASSERT_NE(h.platform().textField("email"), nullptr);
    EXPECT_FALSE(h.fieldVisible("username")) << "the sign-in fields hide under the overlay";
    ASSERT_TRUE(h.run("return email"));
    h.advance(200);
    EXPECT_EQ(h.alertText(), ForgotPassword::kEmpty);
    h.pressAlert("OK");
    ASSERT_TRUE(h.run("tap \"Done\""));
    h.advance(200);
    EXPECT_EQ(h.platform().openAlert()->title, "Alert");
    EXPECT_EQ(h.alertText(), ForgotPassword::kEmpty);
    ASSERT_TRUE(h.run("type email \"ann@example.com\""));
    ASSERT_TRUE(h.run("return email"));
    h.advance(200);
    // The field holds a usable address by now, so the empty-text check cannot be what kept the
    // request back.
    EXPECT_TRUE(h.requestsTo("requestPasswordReset").empty());
}

TEST(ForgotPasswordOverlay, ClosesOnlyWhenTheConfirmationIsDismissed) {
    SignInScreen h;
    ASSERT_TRUE(h.run("tap \"Forgot Password\""));
    h.advance(300);
    ASSERT_TRUE(h.run("type email \" ann@example.com \""));
    ASSERT_TRUE(h.run("tap \"Done\""));
    h.advance(50);
    const auto asked = h.requestsTo("requestPasswordReset");
    ASSERT_EQ(asked.size(), 1u);
    // The address was typed with a space at each end and is sent without them.
    EXPECT_EQ(Json::parse(asked[0]->request.body), (Json{{"email", "ann@example.com"}}));
    ASSERT_TRUE(h.transport().respondTo("requestPasswordReset", tessel::FakeReply{200, "{}"}));
    h.advance(300);
    EXPECT_EQ(h.alertText(), ForgotPassword::kSent);
    // A successful reply alone does not close the overlay, which stays under the alert until OK is
    // pressed. Only then do the sign-in fields return.
    EXPECT_NE(h.app->engine.scenes().overlay(), nullptr);
    h.pressAlert("OK");
    h.advance(200);
    EXPECT_EQ(h.app->engine.scenes().overlay(), nullptr);
    EXPECT_TRUE(h.fieldVisible("username"));
}

TEST(ForgotPasswordOverlay, FailuresShowTheirTextAndTheFieldAgain) {
    struct Case {
        tessel::FakeReply reply;
        std::string message;
    };
    // With no connection the overlay uses its own text, while a refusal shows the backend's error
    // text unchanged.
    const std::vector<Case> cases{
        {tessel::FakeReply::offline(), ForgotPassword::kOffline},
        {tessel::FakeReply{400, R"({"code":205,"error":"No user found with email x@y.z."})"}, "No user found with email x@y.z."},
    };
    for (const auto& c : cases) {
        SignInScreen h;
        ASSERT_TRUE(h.run("tap \"Forgot Password\""));
        h.advance(300);
        ASSERT_TRUE(h.run("type email \"x@y.z\""));
        ASSERT_TRUE(h.run("tap \"Done\""));
        ASSERT_TRUE(h.transport().respondTo("requestPasswordReset", c.reply));
        h.advance(400);
        EXPECT_EQ(h.alertText(), c.message);
        // After a failure the overlay stays open with its field visible, so the player can try
        // again at once.
        EXPECT_TRUE(h.fieldVisible("email"));
        EXPECT_FALSE(h.app->activityIndicator.isPlaying);
    }
}

}  // namespace
}  // namespace wickora::test
