// The reminder scheduled when the app leaves the foreground, and the notifications screen.
#include <gtest/gtest.h>

#include "NotificationScene.h"
#include "games_fixture.h"
#include "screenshots.h"
#include "utilities/LocalNotification.h"
#include "widget/TableView.h"

namespace wickora::test {
namespace {

// ---- Reminder -----------------------------------------------------------------------------------

struct ReminderHarness : AppHarness {
    bool send(const std::string& event) { return harness.driver().execute("app " + event).ok; }
    // Returns a copy, so a list taken earlier does not change with later events.
    std::vector<tessel::LocalNotificationSpec> scheduled() { return platform().scheduledLocal(); }
};

TEST(Reminder, EachApplicationEventLeavesAtMostOneReminderTwelveHoursAhead) {
    struct Case {
        std::vector<std::string> events;
        bool scheduled;
    };
    // An event that leaves the foreground schedules a reminder, and coming back with "resume" or
    // "start" removes it. The longer rows show that a second departure ends with one pending
    // reminder, not two.
    const std::vector<Case> cases = {
        {{"suspend"}, true},
        {{"exit"}, true},
        {{"open wickora://match/1"}, true},  // opened through a link
        {{"suspend", "resume"}, false},
        {{"suspend", "start"}, false},
        {{"suspend", "resume", "suspend"}, true},  // a new one, never two
        {{"suspend", "open", "exit"}, true},
    };
    for (const auto& c : cases) {
        // Each case gets its own app, so no reminder is carried over from the case before.
        ReminderHarness h;
        std::string trace;
        for (const auto& e : c.events) {
            ASSERT_TRUE(h.send(e)) << e;
            trace += e + " ";
        }
        auto pending = h.scheduled();
        ASSERT_EQ(pending.size(), c.scheduled ? 1u : 0u) << trace;
        // Without a pending reminder there is no pending[0] to look at.
        if (!c.scheduled) continue;
        // 12 hours * 3600 s = 43200 s.
        EXPECT_DOUBLE_EQ(pending[0].delaySeconds, 43200) << trace;
        EXPECT_EQ(pending[0].alert, "Help your country to rank up in Wickora World Cup.");
        EXPECT_EQ(pending[0].sound, "assets/sounds/trunn.mp3");
        EXPECT_EQ(pending[0].badge, 0);
        EXPECT_EQ(pending[0].custom, (Json{{"msg", "Reminder"}}));
    }
}

TEST(Reminder, StartingAgainKeepsOneListenerAndTheNewDelay) {
    ReminderHarness h;
    auto& reminder = h.app->reminder;
    EXPECT_TRUE(reminder.isListener());
    // start() takes minutes, and the later call wins: 10 would give 600 s, while the default of 1
    // gives the 60 s expected below.
    reminder.start(10);
    reminder.start();  // 1 minute when absent
    ASSERT_TRUE(h.send("suspend"));
    auto pending = h.scheduled();
    ASSERT_EQ(pending.size(), 1u);  // a second listener would have scheduled twice
    EXPECT_DOUBLE_EQ(pending[0].delaySeconds, 60);

    // A direct call adds its own reminder, 300 s ahead by default, beside the one already pending.
    // The resume that follows has to clear both.
    reminder.sendLocalNotification();
    ASSERT_EQ(h.scheduled().size(), 2u);
    EXPECT_DOUBLE_EQ(h.scheduled()[1].delaySeconds, 300);
    ASSERT_TRUE(h.send("resume"));
    EXPECT_TRUE(h.scheduled().empty());
}

TEST(Reminder, TheHeadlessDriverSeesTheScheduledReminder) {
    ReminderHarness h;
    auto& driver = h.harness.driver();
    EXPECT_TRUE(driver.execute("expect-no-local").ok);
    ASSERT_TRUE(h.send("suspend"));
    // Part of the alert's text is enough for the driver to find the reminder.
    EXPECT_TRUE(driver.execute("expect-local \"rank up in Wickora\"").ok);
}

// ---- Notifications screen -----------------------------------------------------------------------

struct NotificationsHarness : GamesHarness {
    NotificationScene* open() {
        enter("NotificationScene");  // the bell's way there is the bar's own test
        EXPECT_EQ(scene(), "NotificationScene");
        // The cast gives null when another scene is showing. The check above does not stop the
        // test, so callers assert the pointer before using it.
        return dynamic_cast<NotificationScene*>(app->engine.scenes().currentScene());
    }
};

TEST(NotificationScreen, WithoutChallengesItInvitesToPlayOrChallengeAFriend) {
    NotificationsHarness h;
    // The player is the sender of this waiting match, so it is no received challenge and the
    // screen must still count as empty.
    h.served = Json::array({gameWith("m-sent", me(), opponent("u-fay", {{"name", "Fay"}}), {{"isWaiting", true}})});
    // The menu loads the matches, and the screen shows what is already there. Without this call
    // the served list would never reach it.
    h.menu()->getMyMatches();
    h.advance(100);
    auto* screen = h.open();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->showsEmptyState());
    EXPECT_FALSE(screen->list()->isVisible());
    for (const char* text : {"Notifications", "Oh! No Notitifications", NotificationScene::kEmptyMessage, "Play",
                             "Challenge Friend"})
        EXPECT_TRUE(h.onScreen(text)) << text;
    EXPECT_FALSE(h.onScreen("Challenge Received"));
    screenshot(h, "notifications_empty.png");
}

TEST(NotificationScreen, ReceivedChallengesAreListedAndRejectingTheLastKeepsTheInvitationHidden) {
    NotificationsHarness h;
    Json served = everyKind();
    // One more challenge, sent by Hal to the player, gives the test a row with known text to tap.
    served.push_back(gameWith("m-got3", opponent("u-hal", {{"name", "Hal"}}), me(), {{"isWaiting", true}}));
    h.served = served;
    h.menu()->getMyMatches();
    h.advance(100);
    auto* screen = h.open();
    ASSERT_NE(screen, nullptr);
    // Clearing the log here drops the menu's own load, so the getMyMatches count at the end covers
    // what happens after the screen has opened.
    h.transport().clearLog();
    EXPECT_FALSE(screen->showsEmptyState());
    ASSERT_NE(screen->list()->table(), nullptr);
    EXPECT_EQ(screen->list()->table()->numRows(), 3);
    EXPECT_TRUE(h.onScreen("Challenge Received"));
    EXPECT_TRUE(h.onScreen("Hal wants to challenge you."));
    EXPECT_FALSE(h.onScreen("Oh! No Notitifications"));
    screenshot(h, "notifications_rows.png");

    // Reject everything: the list empties, the invitation stays hidden.
    h.transport().on("POST", "/functions/deleteMatch$", [](const tessel::HttpRequest&) { return result(Json::array()); });
    ASSERT_TRUE(h.tap("Hal wants to challenge you."));
    h.advance(50);
    ASSERT_TRUE(h.platform().pressAlertButton("Reject"));
    h.advance(300);
    // Rejecting from one row empties the whole list, because the stubbed deleteMatch reply is an
    // empty list of matches. The table is then gone, yet the empty state does not appear: it is
    // not switched on by a list that empties while the screen is open.
    EXPECT_EQ(h.games().getNotificationCount(), 0);
    EXPECT_EQ(screen->list()->table(), nullptr);
    EXPECT_FALSE(screen->showsEmptyState());
    EXPECT_FALSE(h.onScreen("Oh! No Notitifications"));
    EXPECT_EQ(h.calls("getMyMatches").size(), 0u) << "the screen does not load the matches itself";

    // The point is 0.8 * 37 = 29.6 across and 37 / 2 = 18.5 down, for a bar 37 high.
    ASSERT_TRUE(h.harness.driver().execute("tap-at 29.6 18.5").ok);  // the bar's "home" square
    h.advance(400);
    EXPECT_EQ(h.scene(), "MenuScene");
}

TEST(NotificationScreen, ButtonsSendAGuestToSignInAndAPlayerOnward) {
    struct Case {
        const char* button;
        bool guest;
        std::string scene;
    };
    const std::vector<Case> cases = {
        {"Play", true, "LoginScene"},
        {"Challenge Friend", true, "LoginScene"},
        {"Play", false, "MenuScene"},
        {"Challenge Friend", false, "FriendListScene"},
    };
    for (const auto& c : cases) {
        NotificationsHarness h;
        h.served = Json::array();
        h.menu()->getMyMatches();
        h.advance(100);
        h.enter("NotificationScene");
        // The session ends after the screen has opened, so it is the button that must notice the
        // guest. Both buttons then lead to the sign-in scene instead of their own targets.
        if (c.guest) h.parse().clearSessionToken();
        h.transport().clearLog();
        ASSERT_TRUE(h.tap(c.button)) << c.button;
        // The wait leaves time for the change of scene to finish before its name is read.
        h.advance(400);
        EXPECT_EQ(h.scene(), c.scene) << c.button << (c.guest ? " as a guest" : "");
    }
}

}  // namespace
}  // namespace wickora::test
