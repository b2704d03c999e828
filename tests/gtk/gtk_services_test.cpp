// The simulator's services against a local stand-in server: push relay, local notifications,
// Facebook log-in, the simulated store, audio and the connectivity probe.
#include <dlfcn.h>

#include <fstream>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <atomic>

#include "GtkWorld.h"
#include "platform/gtk/RelayPush.h"
#include "support/LocalHttpServer.h"

namespace {

using namespace tessel;

// Checks the platform services by letting each talk to a local HTTP server, a simulated dialog or
// the audio device and then reading what its callbacks recorded. Most answers come through the GTK
// loop, so a test starts a request, pumps or waits, and only then looks at the results. Options
// such as the relay, Facebook and probe addresses must be filled in before the world is built from
// them. Callbacks append to local vectors, so the tests can check order and number as well as
// content.
TEST(GtkPush, RelayPushesReachTheAppWithTheirBadgeInTheTitle) {
    std::atomic<int> polls{0};
    // The counter moves on even when the token is missing, so a first poll without it would use up
    // the push and the test would time out.
    testsupport::LocalHttpServer server({{"/push-relay/poll", [&](const std::string& target) {
        // The first poll hands over one push; later ones find nothing (after a short hold).
        if (polls++ == 0 && target.find("token=sim-token-1234") != std::string::npos)
            return testsupport::HttpReply{200, "application/json",
                                      R"([{"alert":"Ada challenged you","badge":3,"custom":{"condition":"ChallengeCreated","matchId":"m1"}}])"};
        // The hold keeps a client that polls again after each answer from spinning through empty
        // replies.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return testsupport::HttpReply{200, "application/json", "[]"};
    }}});
    gtktest::WorldOptions o;
    o.gtk.pushToken = "sim-token-1234";
    // The relay address ends in a slash and the client adds "poll" to it, which gives the path
    // served above.
    o.gtk.pushRelayUrl = server.base() + "/push-relay/";
    gtktest::GtkWorld world(o);
    std::vector<NotificationEvent> got;
    world.engine().platform().push().onNotification.connect([&](const NotificationEvent& e) { got.push_back(e); });
    world.engine().platform().push().registerForPush();

    // Two events are due: the registration with the token, then the push itself.
    ASSERT_TRUE(world.waitFor([&] { return got.size() >= 2; }));
    EXPECT_EQ(got[0].type, NotificationEvent::Type::RemoteRegistration);
    EXPECT_EQ(got[0].token, "sim-token-1234");
    EXPECT_EQ(got[1].type, NotificationEvent::Type::Remote);
    EXPECT_EQ(got[1].alert, "Ada challenged you");
    EXPECT_EQ(got[1].custom.value("matchId", ""), "m1");
    EXPECT_EQ(world.engine().platform().push().badge(), 3);
    GtkWindow* win = nullptr;
    for (GList* l = gtk_window_list_toplevels(); l; l = l->next)
        if (gtk_widget_get_visible(GTK_WIDGET(l->data))) win = GTK_WINDOW(l->data);
    ASSERT_NE(win, nullptr);
    // The badge of 3 from the reply is shown in brackets after the app's name.
    EXPECT_STREQ(gtk_window_get_title(win), "Wickora (3)");
    EXPECT_TRUE(world.waitFor([&] { return polls >= 2; })) << "the relay is polled again after an answer";
}

// A hook that returns true has taken the push, which is then held under its key until openAway is
// called with that key. A hook that returns false leaves the push to be delivered as an event
// straight away. Both pushes come in one reply, so the two ways are tried in one batch.
TEST(GtkPush, APushWhileInTheBackgroundWaitsOnTheDesktopUntilItsNotificationIsClicked) {
    std::atomic<int> polls{0};
    testsupport::LocalHttpServer server({{"/push-relay/poll", [&](const std::string&) {
        if (polls++ == 0)
            return testsupport::HttpReply{200, "application/json",
                                      R"([{"alert":"Bob has played the quiz","custom":{"condition":"MatchScore","matchId":"m2"}},
                                          {"alert":"Cat has challenged you","custom":{"condition":"ChallengeCreated"}}])"};
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return testsupport::HttpReply{200, "application/json", "[]"};
    }}});
    gtktest::GtkWorld world;
    std::vector<std::pair<std::string, std::string>> shown;  // alert, key
    gtk::RelayPush::Hooks hooks;
    // The first one shows on the desktop; the second finds no desktop and comes at once.
    hooks.showAway = [&](const std::string& alert, const std::string& key) {
        // Declining once something is shown makes Bob's push the held one and Cat's the one
        // delivered at once.
        if (!shown.empty()) return false;
        shown.emplace_back(alert, key);
        return true;
    };
    // Built directly rather than taken from the platform, so that the test can supply the hooks
    // and set the foreground state itself.
    gtk::RelayPush push(world.engine(), "away-token-1234", server.base() + "/push-relay/", hooks);
    std::vector<NotificationEvent> got;
    push.onNotification.connect([&](const NotificationEvent& e) { got.push_back(e); });
    // Set before start, so that the very first answer is already handled as one that came in the
    // background.
    push.setForeground(false);
    push.start();
    // One event is expected although two pushes were sent, because the first is still held.
    // Starting the service this way adds no registration event in front of it.
    ASSERT_TRUE(world.waitFor([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0].alert, "Cat has challenged you");
    EXPECT_EQ(got[0].applicationState, NotificationEvent::State::Inactive);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "Bob has played the quiz");

    // An unknown key is refused and leaves the held push untouched, as the next call shows.
    EXPECT_FALSE(push.openAway("no-such-key"));
    // The key is the one given to showAway. The event is waited for, since openAway returning true
    // does not by itself mean that it has been delivered.
    ASSERT_TRUE(push.openAway(shown[0].second));
    ASSERT_TRUE(world.waitFor([&] { return got.size() == 2; }));
    EXPECT_EQ(got[1].custom.value("matchId", ""), "m2");
    EXPECT_EQ(got[1].applicationState, NotificationEvent::State::Inactive);
    EXPECT_FALSE(push.openAway(shown[0].second)) << "a click opens its push once";
}

TEST(GtkPush, LocalNotificationsFireOnTimeAndCancelAllStopsThem) {
    gtktest::GtkWorld world;
    PushService& push = world.engine().platform().push();
    std::vector<NotificationEvent> got;
    push.onNotification.connect([&](const NotificationEvent& e) { got.push_back(e); });
    push.scheduleLocal({.delaySeconds = 0.05, .alert = "Come back and play", .custom = {{"kind", "reminder"}}});
    push.scheduleLocal({.delaySeconds = 0.3, .alert = "never"});
    // The wait ends when the 0.05 s notification fires, which normally leaves the 0.3 s one still
    // pending for cancelAllLocal to stop.
    ASSERT_TRUE(world.waitFor([&] { return !got.empty(); }, 3000));
    push.cancelAllLocal();
    // Half a second runs well past the 0.3 s mark, so a notification that survived the cancelling
    // would show up as a second event.
    world.platform().pump(500);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, NotificationEvent::Type::Local);
    EXPECT_EQ(got[0].alert, "Come back and play");
    EXPECT_EQ(got[0].custom.value("kind", ""), "reminder");
}

// Logging in opens a dialog of test people; choosing one asks the server for a token, and later
// requests go to the same base address. Cancelling ends in a session as well, with a phase of its
// own, so the caller hears back either way.
TEST(GtkFacebook, TestPersonDialogLogsInThroughTheStandIn) {
    testsupport::LocalHttpServer server({
        {"/facebook/dialog/test_login", [](const std::string&) {
             return testsupport::HttpReply{200, "application/json", R"({"access_token":"tok-1","expires_in":3600})"};
         }},
        {"/facebook/me", [](const std::string&) {
             return testsupport::HttpReply{200, "application/json", R"({"id":"100","name":"Test Person"})"};
         }},
    });
    gtktest::WorldOptions o;
    o.gtk.facebookUrl = server.base() + "/facebook/";
    gtktest::GtkWorld world(o);
    FacebookService& fb = world.engine().platform().facebook();
    std::vector<FacebookSession> sessions;
    fb.login("1234567890123456", {"public_profile"}, [&](const FacebookSession& s) { sessions.push_back(s); });
    // A short pump gives the dialog time to open; no session can be expected before one of its
    // buttons is pressed.
    world.platform().pump(30);
    auto dialog = world.platform().openAlert();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->buttons.back(), "Cancel");
    ASSERT_TRUE(world.platform().pressAlertButton("Test Person"));
    ASSERT_TRUE(world.waitFor([&] { return !sessions.empty(); }));
    EXPECT_EQ(sessions[0].phase, FacebookSession::Phase::Login);
    EXPECT_EQ(sessions[0].token, "tok-1");
    // Matched as one piece, so the order of the parameters counts as well as their values; the
    // space in the name must arrive as %20.
    EXPECT_TRUE(server.wasRequested("client_id=1234567890123456&name=Test%20Person&scope=public_profile"));

    nlohmann::json me;
    // Success is reported as an empty error, so a non-empty starting value is needed to tell an
    // answer from none yet.
    std::string error = "pending";
    fb.request("me", {}, [&](const nlohmann::json& r, const std::string& e) { me = r; error = e; });
    ASSERT_TRUE(world.waitFor([&] { return error != "pending"; }));
    EXPECT_EQ(error, "");
    EXPECT_EQ(me.value("name", ""), "Test Person");

    std::string refused;
    // The path would climb out of the /facebook/ base. The callback gets an error and the server
    // must not see a request at all.
    fb.request("../admin", {}, [&](const nlohmann::json&, const std::string& e) { refused = e; });
    world.platform().pump(30);
    EXPECT_FALSE(refused.empty());
    EXPECT_FALSE(server.wasRequested("admin"));

    fb.login("1234567890123456", {}, [&](const FacebookSession& s) { sessions.push_back(s); });
    world.platform().pump(30);
    ASSERT_TRUE(world.platform().pressAlertButton("Cancel"));
    ASSERT_TRUE(world.waitFor([&] { return sessions.size() == 2; }));
    EXPECT_EQ(sessions[1].phase, FacebookSession::Phase::LoginCancelled);
}

TEST(GtkStore, PurchasesAreConfirmedInADialog) {
    gtktest::GtkWorld world;
    PurchaseService* store = world.engine().platform().purchases();
    ASSERT_NE(store, nullptr);
    std::vector<StoreTransaction> done;
    // The one listener given to init hears of every purchase made below, so it is installed before
    // the first.
    store->init([&](const StoreTransaction& t) { done.push_back(t); });
    // Each purchase is answered before the next begins, which fixes the order: done[0] is the
    // bought one and done[1] the cancelled one.
    for (const char* answer : {"Buy", "Cancel"}) {
        store->purchase("3xmultiplier");
        world.platform().pump(30);
        ASSERT_TRUE(world.platform().pressAlertButton(answer));
        world.platform().pump(30);
    }
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].state, StoreTransaction::State::Purchased);
    EXPECT_EQ(done[0].productIdentifier, "3xmultiplier");
    EXPECT_EQ(done[1].state, StoreTransaction::State::Cancelled);
}

TEST(GtkAudio, ChannelsPlayStopAndComplete) {
    gtktest::GtkWorld world;
    Audio& audio = world.engine().platform().audio();
    SoundId tap = audio.loadSound("assets/sounds/btnTap.mp3", BaseDir::Resource);
    ASSERT_TRUE(tap) << "an MP3 of the assets must load (or keep time silently)";
    // A missing file is already known at loading and gives an id that tests as false.
    EXPECT_FALSE(audio.loadSound("assets/sounds/none.mp3", BaseDir::Resource));

    std::vector<bool> ends;
    // With loops at -1 the sound repeats without end, so its completion can come only from the
    // stop below, which reports false.
    EXPECT_EQ(audio.play(tap, {.channel = 3, .loops = -1, .onComplete = [&](bool c) { ends.push_back(c); }}), 3);
    EXPECT_TRUE(audio.isActive(3));
    audio.pause(3);
    EXPECT_TRUE(audio.isPaused(3));
    audio.stop(3);
    EXPECT_FALSE(audio.isActive(3));

    // Without a channel the service picks a free one and returns its number, counted from 1; 0
    // would mean that nothing was played.
    const int ch = audio.play(tap, {.onComplete = [&](bool c) { ends.push_back(c); }});
    EXPECT_GE(ch, 1);
    EXPECT_NE(ch, 0);
    ASSERT_TRUE(world.waitFor([&] { return ends.size() == 2; }, 5000));
    // false comes from the stopped sound on channel 3, true from the one that ran to its end.
    EXPECT_EQ(ends, (std::vector<bool>{false, true}));
    audio.setVolume(2, 0.25);
    EXPECT_DOUBLE_EQ(audio.volume(2), 0.25);
}

TEST(GtkAudio, SoundsPlayedBeforeTheyAreDecodedStartOnceTheyAreAndAnUndecodableOneEnds) {
    gtktest::GtkWorld world;
    Audio& audio = world.engine().platform().audio();
    const auto garbage = world.engine().directories().documents / "garbage.mp3";
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before loadSound looks for it.
    std::ofstream(garbage) << "not a sound at all";
    // Both are only looked up now; the worker decodes them later.
    SoundId tap = audio.loadSound("assets/sounds/btnTap.mp3", BaseDir::Resource);
    SoundId broken = audio.loadSound("garbage.mp3", BaseDir::Documents);
    ASSERT_TRUE(tap);
    // A valid id says that the file was found, not that its contents can be decoded; that comes
    // out later, through onComplete.
    ASSERT_TRUE(broken);
    std::vector<bool> tapEnds, brokenEnds;
    // Set before playing and still expected afterwards: starting a sound that is not yet decoded
    // must not reset the channel's volume.
    audio.setVolume(1, 0.5);
    EXPECT_EQ(audio.play(tap, {.channel = 1, .onComplete = [&](bool c) { tapEnds.push_back(c); }}), 1);
    EXPECT_EQ(audio.play(broken, {.channel = 2, .onComplete = [&](bool c) { brokenEnds.push_back(c); }}), 2);
    EXPECT_TRUE(audio.isActive(1));
    EXPECT_DOUBLE_EQ(audio.volume(1), 0.5);
    ASSERT_TRUE(world.waitFor([&] { return tapEnds.size() == 1 && brokenEnds.size() == 1; }, 8000));
    EXPECT_TRUE(tapEnds[0]) << "the tap plays to its end once decoded";
    // Without SDL_mixer every sound only keeps time; with it, the garbage ends unplayed.
    void* mixer = ::dlopen("libSDL2_mixer-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so it tells which
    // mode is running: a null mixer expects true, because the sound kept time to its end, and a
    // loaded one expects false.
    EXPECT_EQ(brokenEnds[0], mixer == nullptr);
    // The successful lookup added a reference to the library, which is given back here.
    if (mixer) {
        ::dlclose(mixer);
        EXPECT_EQ(audio.play(broken, {}), 0) << "once known to be undecodable it is refused at once";
    }
}

TEST(GtkConnectivity, AnyHttpAnswerIsReachableAClosedPortIsNot) {
    testsupport::LocalHttpServer server;
    // Optionals keep "no answer yet" apart from an answer of false, which is what the second probe
    // should give.
    std::optional<bool> up, down;
    {
        gtktest::WorldOptions o;
        o.gtk.probeUrl = server.base() + "/1/";  // 404 is still an answer
        gtktest::GtkWorld world(o);
        // The call returns before any request is made, so the count of requests in flight is still
        // zero right after it.
        world.engine().platform().connectivity().test([&](bool r) { up = r; });
        // Held until the window has shown its first frame, then sent.
        EXPECT_EQ(world.engine().network().inFlightCount(true), 0u);
        ASSERT_TRUE(world.waitFor([&] { return up.has_value(); }));
        EXPECT_GE(world.platform().firstFrameMs(), 0);
    }
    {
        gtktest::WorldOptions o;
        // Nothing is expected to listen on this local port, so the connection fails without any
        // HTTP answer.
        o.gtk.probeUrl = "http://127.0.0.1:1/";
        gtktest::GtkWorld world(o);
        world.engine().platform().connectivity().test([&](bool r) { down = r; });
        ASSERT_TRUE(world.waitFor([&] { return down.has_value(); }));
    }
    EXPECT_TRUE(*up);
    EXPECT_FALSE(*down);
}

}  // namespace
