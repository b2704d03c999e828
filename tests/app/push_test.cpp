// The push controller: every push type on every kind of screen (alert, hold-back, where a
// button leads), the debug and launch notifications, registration with its retries, and the
// installation's badge and pushId.
#include "games_fixture.h"

#include "MatchScreen.h"
#include "utilities/NotificationsController.h"

namespace wickora::test {
namespace {

// The condition field carries the push type and decides what the controller does. The default
// matchId is the id of the match that PushHarness's canned server reply returns, so a push can be
// followed through to the match it opens.
tessel::NotificationEvent pushOf(const std::string& type, const std::string& alert = "Bob did something",
                                 const std::string& matchId = "m-p1") {
    tessel::NotificationEvent e;
    e.alert = alert;
    e.custom = {{"condition", type}, {"matchId", matchId}, {"categoryName", "IPL"}, {"code", 1}};
    return e;
}

enum class Screen { menu, search, quiz, countdown, result, profile };

// Used for trace labels, so that a failure inside the nested loops says which screen it happened
// on. The return after the switch covers values outside the enumerators.
const char* nameOf(Screen s) {
    switch (s) {
        case Screen::menu: return "menu";
        case Screen::search: return "search";
        case Screen::quiz: return "quiz";
        case Screen::countdown: return "countdown";
        case Screen::result: return "result";
        case Screen::profile: return "profile";
    }
    return "";
}

// Brings the app to one kind of screen before any push arrives. The menu needs no step of its own
// because the base harness already leaves the app there.
struct PushHarness : GamesHarness {
    explicit PushHarness(Screen screen) {
        // Registered before a screen is entered, and one handler serves both functions: opening a
        // match and joining a challenge each get the same record, m-p1.
        transport().on("POST", "/functions/(getMatch|joinChallengeMatch)$", [](const tessel::HttpRequest&) {
            return result(matchRecord("m-p1"));
        });
        switch (screen) {
            case Screen::menu: break;
            case Screen::search: startSearch(); break;
            case Screen::quiz: enter("QuestionScreen", {{"result", matchRecord("m-p1")}}); break;
            case Screen::countdown: enter("MatchScreen", {{"result", matchRecord("m-p1")}}); break;
            case Screen::result:
                enter("MatchScreen", {{"type", "done"}, {"score", 40}, {"isScoreSubmitted", true}, {"result", matchRecord("m-p1")}});
                break;
            case Screen::profile:
                // Loaded, so its busy indicator (which holds pushes back) has stopped.
                transport().on("GET", "/users/me$", [](const tessel::HttpRequest&) {
                    return tessel::FakeReply{200, R"({"objectId":"u1","cumulativeScore":10})"};
                });
                enter("ProfileScene");
                break;
        }
        // Entering a screen may send requests of its own. Dropping them here lets the tests count
        // exactly the requests that a push or its button caused.
        transport().clearLog();
    }
    // The short advance gives the controller time to handle the push, so a test can look for the
    // alert straight after the call.
    void push(const tessel::NotificationEvent& e) {
        platform().deliverPush(e);
        advance(50);
    }
    // Gives null while any other scene is current, so check the scene name or the pointer before
    // using it.
    MatchScreen* matchScreen() { return dynamic_cast<MatchScreen*>(app->engine.scenes().currentScene()); }
};

TEST(PushAlerts, EachTypeAlertsOnScreensThatTakePushesAndIsHeldBackElsewhere) {
    struct Type {
        const char* type;
        const char* message;  // "" : no alert
    };
    // The expected text is the push's own alert plus, for the types that offer a choice, a
    // question. MatchScore and ChallengeJoined start a new sentence, while ChallengeCreated goes
    // on after a comma. An unknown type gives no alert at all.
    const Type types[] = {
        {"Panding Game", "Bob did something"},
        {"friend", "Bob did something"},
        {"MatchRejected", "Bob did something"},
        {"MatchScore", "Bob did something. Do you want to play now or later?"},
        {"ChallengeJoined", "Bob did something. Do you want to play now or later?"},
        {"ChallengeCreated", "Bob did something, do you want to play now or later?"},
        {"MatchCompleted", "Bob did something"},
        {"SomethingElse", ""},
    };
    const Screen screens[] = {Screen::menu, Screen::search, Screen::quiz, Screen::countdown, Screen::profile};
    for (auto screen : screens) {
        // Searching, answering and counting down must not be interrupted, so every type is silent
        // there. The result state of the match screen is not in this list; the relay test below
        // uses it.
        const bool holds = screen == Screen::search || screen == Screen::quiz || screen == Screen::countdown;
        for (const auto& t : types) {
            SCOPED_TRACE(std::string(nameOf(screen)) + " " + t.type);
            // A new app for each of the 40 pairs, because an alert left open by one push would be
            // read as the answer to the next.
            PushHarness h(screen);
            h.push(pushOf(t.type));
            EXPECT_EQ(h.alertText(), holds ? "" : t.message);
            // The badge stays at 0 whether the push was shown or held back.
            EXPECT_EQ(h.platform().push().badge(), 0);
        }
    }
}

TEST(PushAlerts, ButtonsLeadToTheMatchOrReloadTheMenuOnly) {
    struct Case {
        Screen screen;
        const char* type;
        const char* button;    // "" : the alert's only button, or none
        const char* function;  // the request sent, "" for none
        const char* scene;     // where it ends
    };
    // Playing leads to the match from the menu, through joinChallengeMatch for a new challenge and
    // getMatch for the other types. Putting it off reloads the games list with getMyMatches on the
    // menu, but sends nothing from the profile, which has no such list to refresh.
    const Case cases[] = {
        {Screen::menu, "MatchScore", "PLAY", "getMatch", "MatchScreen"},
        {Screen::menu, "MatchScore", "LATER", "getMyMatches", "MenuScene"},
        {Screen::profile, "MatchScore", "LATER", "", "ProfileScene"},
        {Screen::menu, "ChallengeJoined", "Play Now", "getMatch", "MatchScreen"},
        {Screen::menu, "ChallengeJoined", "Play Later", "getMyMatches", "MenuScene"},
        {Screen::menu, "ChallengeCreated", "Play Now", "joinChallengeMatch", "MatchScreen"},
        {Screen::menu, "ChallengeCreated", "Play Later", "getMyMatches", "MenuScene"},
        {Screen::menu, "MatchRejected", "", "getMyMatches", "MenuScene"},
        {Screen::menu, "MatchCompleted", "", "getMyMatches", "MenuScene"},
        {Screen::profile, "MatchCompleted", "", "", "ProfileScene"},
        {Screen::profile, "friend", "OK", "", "ProfileScene"},
        // No search waits for the join: the games list shows it at the reload (the search's
        // own case is the search tests').
        {Screen::menu, "MatchJoined", "", "getMyMatches", "MenuScene"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.screen)) + " " + c.type + " " + c.button);
        PushHarness h(c.screen);
        const std::string before = h.scene();
        h.push(pushOf(c.type));
        // Cases with an empty button press nothing, yet on the menu they still expect
        // getMyMatches: that reload comes with the push and does not wait for the alert to be
        // answered.
        if (*c.button) {
            ASSERT_TRUE(h.platform().pressAlertButton(c.button));
        }
        h.advance(600);
        // All three functions are checked in every case, so a wrong extra request fails as surely
        // as a missing one. An empty expected name matches none of them, which makes every count
        // 0.
        for (const auto* f : {"getMatch", "joinChallengeMatch", "getMyMatches"}) {
            EXPECT_EQ(h.calls(f).size(), std::string(f) == c.function ? 1u : 0u) << f;
        }
        // The id sent to the server must be the one carried by the push, or the button would open
        // some other match.
        if (std::string(c.function) == "getMatch" || std::string(c.function) == "joinChallengeMatch") {
            EXPECT_EQ(PushHarness::body(h.calls(c.function)[0]).value("matchId", ""), "m-p1");
        }
        EXPECT_EQ(h.scene(), c.scene);
        if (std::string(c.scene) == "MatchScreen" && before != "MatchScreen") {
            EXPECT_TRUE(h.matchScreen()->isCounter);
        }
    }
}

TEST(PushAlerts, PlayNowOnAMatchScreenReentersItThroughTheRelay) {
    // The result state belongs to MatchScreen itself, so the target of Play Now is the scene
    // already on show. That is why the app passes through dummyScene instead of going there
    // directly.
    PushHarness h(Screen::result);
    h.push(pushOf("ChallengeCreated"));
    ASSERT_TRUE(h.platform().pressAlertButton("Play Now"));
    // Stops halfway on purpose: after 300 ms the relay scene is current and the busy caption is
    // up, and the next 600 ms finish the change. If the relay's delays change, both waits must
    // still fall on their own side of it.
    h.advance(300);
    EXPECT_EQ(h.scene(), "dummyScene");
    EXPECT_EQ(h.app->activityIndicator.caption(), "Preparing quiz");
    h.advance(600);
    EXPECT_EQ(h.scene(), "MatchScreen");
    EXPECT_FALSE(h.app->activityIndicator.isPlaying);
    ASSERT_NE(h.matchScreen(), nullptr);
    EXPECT_TRUE(h.matchScreen()->isCounter);  // a fresh screen in its "initialize" state
}

TEST(PushAlerts, BusyIndicatorDropsAlertsButNotTheJoinADebugPushAlwaysAlerts) {
    // The menu normally alerts for this type, as the table above shows, so the silence here can
    // only come from the running indicator.
    PushHarness h(Screen::menu);
    h.app->activityIndicator.play();
    h.push(pushOf("ChallengeCreated"));
    EXPECT_EQ(h.alertText(), "");
    h.app->activityIndicator.stop();

    PushHarness quiz(Screen::quiz);
    auto debug = pushOf("ChallengeCreated");
    // The quiz holds back an ordinary ChallengeCreated push. With this flag the same push does
    // alert, and with the fixed debug text in place of its own message.
    debug.debug = true;
    quiz.push(debug);
    EXPECT_EQ(quiz.alertText(), NotificationsController::kDebugText);
}

TEST(PushAlerts, ALaunchFromAFriendPushAlertsOverTheSplash) {
    // Built by hand because the notification has to be in the launch arguments before startUp
    // runs; PushHarness has a started app by the time it can deliver a push.
    tessel::headless::HeadlessHarness harness({.resourceDir = WICKORA_SOURCE_DIR, .device = deviceFacts("iPhone")});
    StartUpOptions options;
    options.settings = testSettings();
    options.launchArgs.notification = pushOf("friend", "Bob has added you as a friend");
    auto app = startUp(harness.engine(), std::move(options));
    harness.advance(300);
    // The splash must still be current, which shows that the alert neither waits for the menu nor
    // cuts the splash short.
    EXPECT_EQ(app->engine.scenes().currentSceneName(), "Splash");
    ASSERT_NE(harness.platform().openAlert(), nullptr);
    EXPECT_EQ(harness.platform().openAlert()->message, "Bob has added you as a friend");
}

// ---- Registration ---------------------------------------------------------------------------

struct Registering {
    // The model decides which registration path is taken, Apple or Android. An empty token stands
    // for a device that gets none. The transport has no canned reply by default, so a request
    // stays open until the test answers it.
    explicit Registering(const std::string& model, std::string token = "headless-push-token")
        : harness({.resourceDir = WICKORA_SOURCE_DIR, .device = deviceFacts(model), .headless = {.pushToken = std::move(token)}}) {
        StartUpOptions options;
        options.settings = testSettings();
        app = startUp(harness.engine(), std::move(options));
        harness.advance(50);
    }
    // The app runs on the harness's engine, so it has to be gone before the harness is. The member
    // order below gives the same result, and the harness must stay declared first.
    ~Registering() { app.reset(); }
    std::string alertText() {
        auto* a = harness.platform().openAlert();
        return a ? a->message : "";
    }
    tessel::FakeTransport& transport() { return harness.transport(); }

    tessel::headless::HeadlessHarness harness;
    std::unique_ptr<App> app;
};

TEST(PushRegistration, AnAppleSimulatorAsksForItsTokenAndKeepsTheInstallation) {
    Registering r("iPhone");
    // Start-up alone must not ask for a token here; the count rises to 1 only after the explicit
    // call below.
    EXPECT_EQ(r.harness.platform().pushRegistrations(), 0);  // a simulator waits for a screen to ask
    r.app->notification.remoteRegistration();
    r.harness.advance(20);
    EXPECT_EQ(r.harness.platform().pushRegistrations(), 1);
    auto* sent = r.transport().last();
    ASSERT_NE(sent, nullptr);
    EXPECT_TRUE(sent->request.url.ends_with("/installations"));
    // The whole body is compared, so an added or missing field fails too, not just a wrong token.
    EXPECT_EQ(Json::parse(sent->request.body),
              (Json{{"deviceType", "ios"}, {"deviceToken", "headless-push-token"}, {"channels", {"push"}}}));
    EXPECT_EQ(r.app->activityIndicator.caption(), "Registering device");
    // Answered by hand so that the busy caption could be checked while the request was still open.
    // After the reply the indicator has to stop.
    r.transport().respond(sent->id, {201, R"({"objectId":"inst-9"})"});
    r.harness.advance(50);
    EXPECT_FALSE(r.app->activityIndicator.isPlaying);
    EXPECT_EQ(r.app->notification.objectId, "inst-9");
    // The id from the reply is kept in two places, the controller and the backend client. Later
    // updates depend on it, as the sign-out request below goes to /installations/inst-9.
    EXPECT_EQ(r.app->parse.getInstallationId(), "inst-9");
    ASSERT_TRUE(r.app->notification.event);
    EXPECT_EQ(r.app->notification.event->token, "headless-push-token");

    // Sign-out unbinds the installation and clears the badge.
    r.harness.platform().push().setBadge(3);
    // Called without a user, it sends an explicit null for pushId. Leaving the field out would not
    // tell the server to clear the old binding.
    r.app->notification.updateInstallationForUserId();
    r.harness.advance(20);
    EXPECT_TRUE(r.transport().last()->request.url.ends_with("/installations/inst-9"));
    EXPECT_EQ(Json::parse(r.transport().last()->request.body), (Json{{"pushId", nullptr}}));
    EXPECT_EQ(r.harness.platform().push().badge(), 0);
}

// On Android the token goes into the user's own record with a PUT, not into an installation, which
// is why this path needs a user id and a session.
TEST(PushRegistration, AndroidWritesTheTokenToTheUserAndCallsBack) {
    Registering r("Nexus 5");
    r.app->parse.setSessionToken("r:signed-in");  // the sign-in flows register once signed in
    std::vector<Json> heard;
    r.app->notification.remoteRegistration({.userId = "u-7", .callBack = [&](const Json& rec) { heard.push_back(rec); }});
    r.harness.advance(20);
    auto* sent = r.transport().last();
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->request.method, "PUT");
    EXPECT_TRUE(sent->request.url.ends_with("/users/u-7"));
    EXPECT_EQ(Json::parse(sent->request.body), (Json{{"userDevice", "android"}, {"deviceToken", "headless-push-token"}}));
    r.transport().respond(sent->id, {200, R"({"updatedAt":"2026-01-01T00:00:00.000Z"})"});
    r.harness.advance(50);
    // Exactly one call, made after the server's reply and not when the token arrives.
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_FALSE(r.app->activityIndicator.isPlaying);

    // Without a user nothing is sent: the token waits for a sign-in.
    r.transport().clearLog();
    // No user id means no record to write to. The indicator must still stop, or the app would stay
    // busy and hold pushes back.
    r.app->notification.remoteRegistration();
    r.harness.advance(20);
    EXPECT_TRUE(r.transport().requests().empty());
    EXPECT_FALSE(r.app->activityIndicator.isPlaying);
}

TEST(PushRegistration, ACallBackWhoseOwnerEndedBeforeTheReplyIsNotCalled) {
    Registering r("Nexus 5");
    r.app->parse.setSessionToken("r:signed-in");
    bool called = false;
    auto owner = std::make_unique<tessel::Lifetime>();
    // The second argument ties the callback to its owner's lifetime. The callback here captures a
    // local variable, as a screen's would capture the screen, so calling it after the owner's end
    // would touch something already destroyed.
    r.app->notification.remoteRegistration({.userId = "u-7", .callBack = [&](const Json&) { called = true; }}, owner.get());
    r.harness.advance(20);
    auto* sent = r.transport().last();
    ASSERT_NE(sent, nullptr);
    // Ends the owner while the request is still open, between sending and reply, which is the one
    // moment this rule is about.
    owner.reset();  // the sign-in screen is gone
    r.transport().respond(sent->id, {200, R"({"updatedAt":"2026-01-01T00:00:00.000Z"})"});
    r.harness.advance(50);
    EXPECT_FALSE(called);
    EXPECT_FALSE(r.app->activityIndicator.isPlaying);  // the registration itself still ends
}

TEST(PushRegistration, NoTokenAlertsAndNeverCallsBack) {
    // The empty token makes the platform's answer useless for registering, so the flow must stop
    // at the alert: nothing is sent, and the callback stays silent even though a user id was
    // given.
    Registering r("Nexus 5", "");
    bool called = false;
    r.app->notification.remoteRegistration({.userId = "u-7", .callBack = [&](const Json&) { called = true; }});
    r.harness.advance(50);
    EXPECT_EQ(r.alertText(), NotificationsController::kNoToken);
    EXPECT_TRUE(r.transport().requests().empty());
    EXPECT_FALSE(called);
}

TEST(PushRegistration, ThreeSilentResendsThenRetryAlertsOfflineAlertsAtOnce) {
    struct Case {
        tessel::FakeReply failure;
        int silentSends;  // requests before the first alert
        const char* alert;
    };
    // A server error is sent 4 times, the first try plus three silent resends, before the user
    // hears of it. Being offline alerts after the first request.
    const Case cases[] = {
        {tessel::FakeReply{500, R"({"code":1,"error":"Internal server error."})"}, 4, NotificationsController::kNotConfigured},
        {tessel::FakeReply::offline(), 1, NotificationsController::kRegisterOffline},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert);
        Registering r("iPhone");
        // The same failure answers every attempt, so the number of logged requests is the number
        // of sends.
        r.transport().on("POST", "/installations$", [&](const tessel::HttpRequest&) { return c.failure; });
        r.app->notification.remoteRegistration();
        r.harness.advance(200);
        EXPECT_EQ(r.transport().requests().size(), static_cast<std::size_t>(c.silentSends));
        EXPECT_FALSE(r.app->activityIndicator.isPlaying);
        // The backend client alerts its own error text first; the registration alert follows.
        for (int i = 0; i < 5 && r.alertText() != c.alert && r.harness.platform().openAlert(); ++i) {
            r.harness.platform().pressAlertButton(r.harness.platform().openAlert()->buttons.at(0));
            r.harness.advance(200);
        }
        ASSERT_EQ(r.alertText(), c.alert);
        // Retry sends again; the count is never reset, so each further failure alerts at once.
        r.transport().clearLog();
        ASSERT_TRUE(r.harness.platform().pressAlertButton("Retry"));
        r.harness.advance(200);
        EXPECT_EQ(r.transport().requests().size(), 1u);
    }
}

TEST(PushRegistration, EveryResumeClearsTheBadgeOnTheInstallationAndReloadsAnIdleMenu) {
    GamesHarness h;
    // The badge request is addressed by installation id, so one has to be set before the app
    // resumes.
    h.parse().setInstallationId("inst-1");
    h.transport().on("PUT", "/installations/inst-1$", [](const tessel::HttpRequest&) { return tessel::FakeReply{200, "{}"}; });
    h.platform().push().setBadge(4);
    // Cleared after the set-up, so the single getMyMatches counted at the end is the resume's own
    // and not the menu's first load.
    h.transport().clearLog();
    h.harness.driver().execute("app suspend");
    h.harness.driver().execute("app resume");
    h.advance(200);
    EXPECT_EQ(h.platform().push().badge(), 0);
    bool cleared = false;
    // Looks through all requests because the resume also reloads the games list, and the order of
    // the two is not part of the rule.
    for (const auto& req : h.transport().requests())
        cleared = cleared || (req.request.url.ends_with("/installations/inst-1") && Json::parse(req.request.body) == Json{{"badge", 0}});
    EXPECT_TRUE(cleared);
    EXPECT_EQ(h.calls("getMyMatches").size(), 1u);
}

}  // namespace
}  // namespace wickora::test
