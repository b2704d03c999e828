// The navigation bar's variants, badge and back key, and the side panel's rows.
#include <gtest/gtest.h>

#include "uikit_fixture.h"
#include "utilities/NavBar.h"
#include "utilities/menuLeftPanel.h"

namespace wickora::test {
namespace {

// Searches depth first and returns the first match, testing each child before what lies inside it.
// The group passed in is not tested itself, and the result is null when nothing has the name. The
// caller does not own the object returned.
tessel::DisplayObject* findNamed(tessel::Group& group, const std::string& name) {
    for (const auto& c : group.children()) {
        if (c->name == name) return c.get();
        // Only groups have children to search, and this check is also what makes the static_cast
        // below valid.
        if (c->kind() == tessel::DisplayObject::Kind::Group)
            if (auto* found = findNamed(static_cast<tessel::Group&>(*c), name)) return found;
    }
    return nullptr;
}

struct BadgeCase {
    int count;
    const char* shown;
};

class Badge : public ::testing::TestWithParam<BadgeCase> {};

// The bar gets its number from the notificationCount callback, which has to be set before the bar
// is created. The callback reads a local variable by reference, so the test can change the number
// behind the bar's back and show that the text follows only after updateNotificationCount.
TEST_P(Badge, ShowsTheReceivedChallengesAndNinePlusAboveNine) {
    UiFixture f;
    f.signIn();
    int count = 0;
    f.app().navBarModule.notificationCount = [&] { return count; };
    auto& bar = f.app().navBarModule.create(f.screen(), {.isHome = true});
    ASSERT_TRUE(bar.hasBadge());
    EXPECT_EQ(bar.badge()->text(), "0");
    count = GetParam().count;
    EXPECT_EQ(bar.badge()->text(), "0");  // until asked to recount
    EXPECT_TRUE(bar.updateNotificationCount());
    EXPECT_EQ(bar.badge()->text(), GetParam().shown);
}

// 9 and 10 are the two sides of the limit: 9 is shown as it is, 10 becomes "9+". The 0 case shows
// that the badge stays and reads "0" when there is nothing to report.
INSTANTIATE_TEST_SUITE_P(Counts, Badge, ::testing::Values(BadgeCase{0, "0"}, BadgeCase{9, "9"}, BadgeCase{10, "9+"}));

TEST(NavBar, TheNotificationIconLeadsToTheNotificationsScreen) {
    UiFixture f;
    f.signIn();
    auto& bar = f.app().navBarModule.create(f.screen(), {.isHome = true});
    auto* icon = findNamed(bar, "notifications");
    ASSERT_NE(icon, nullptr);
    // The tap goes to the middle of the icon's bounds on the screen, so the test does not depend
    // on where the bar places it.
    const auto b = icon->contentBounds();
    f.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    f.h.advance(300);
    EXPECT_EQ(f.app().engine.scenes().currentSceneName(), "NotificationScene");
    EXPECT_EQ(f.soundsPlayed("btnTap"), 1);
}

TEST(NavBar, AGuestSeesSignInInsteadOfTheBadgeAndItCallsTheLeftListener) {
    UiFixture f;
    std::vector<std::string> actions;
    NavBarOptions o{.isHome = true, .leftListener = [&](const std::string& a) { actions.push_back(a); }};
    auto& bar = f.app().navBarModule.create(f.screen(), o);
    EXPECT_FALSE(bar.hasBadge());
    // Without a badge there is nothing to recount, which the call reports by returning false.
    EXPECT_FALSE(bar.updateNotificationCount());
    EXPECT_EQ(findNamed(bar, "notifications"), nullptr);
    ASSERT_TRUE(f.h.harness.driver().run("tap \"Sign In\""));
    // The whole list is compared, so the listener must be called once and with this action alone.
    EXPECT_EQ(actions, std::vector<std::string>{"signin"});
    EXPECT_EQ(f.soundsPlayed("btnTap"), 1);
}

TEST(NavBar, TheMultiplierStripShowsTheGivenFactorAndCallsItsListener) {
    UiFixture f;
    int calls = 0;
    auto& bar = f.app().navBarModule.create(f.screen(),
                                            {.isHome = true, .multiplier = 3, .multiplierListener = [&] { ++calls; }});
    EXPECT_NE(findNamed(bar, "multiplier3x"), nullptr);
    EXPECT_DOUBLE_EQ(bar.bottom(), 2 * 37 + 1);  // the strip and its lower line under the bar
    ASSERT_TRUE(f.h.harness.driver().run("tap \"Multiplier\""));
    EXPECT_EQ(calls, 1);
}

TEST(NavBar, TheTitleBarHasItsTitleAndTheLeftButtonPlaysTheTapBeforeItsAction) {
    UiFixture f;
    int released = 0;
    auto& bar = f.app().navBarModule.create(
        f.screen(), {.title = "Ranking", .button = NavBarButton{.id = "home", .onRelease = [&](const ButtonEvent& e) {
                                                                     // These checks run inside the listener, at the
                                                                     // moment of the action. A count of 1 here proves
                                                                     // that the sound came first, which a check after the
                                                                     // tap could not tell.
                                                                     EXPECT_EQ(e.target->id, "home");
                                                                     EXPECT_EQ(f.soundsPlayed("btnTap"), 1);
                                                                     // The comma operator counts the release and then
                                                                     // returns true as the listener's result.
                                                                     return ++released, true;
                                                                 }}});
    EXPECT_TRUE(f.h.harness.driver().onScreen("Ranking"));
    // The bar's y is its middle, 18.5 for a height of 37, and not its top edge. The tap below uses
    // the same middle line, at x = 29.6.
    EXPECT_DOUBLE_EQ(bar.y(), 37.0 / 2);
    f.tap(0.8 * 37, 37.0 / 2);
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(f.app()._globalBackButton);  // not Android: the back key is left alone
}

// The device facts of an Android phone, since the bar takes over the back key on that platform
// only.
struct AndroidFixture : UiFixture {
    AndroidFixture() : UiFixture(deviceFacts("Nexus 5")) {}
    // Sends only the release of the key, then lets 150 ms pass so that an action started with a
    // delay has run before the test looks.
    void backKey() {
        h.app->engine.events().key.emit(tessel::KeyEvent{"back", tessel::KeyEvent::Phase::Up});
        h.advance(150);
    }
    // The counter is held by reference in the bar's listener, so it must live as long as the bar
    // can still be pressed.
    NavBar& barWithButton(const std::string& id, int& released) {
        return app().navBarModule.create(screen(), {.button = NavBarButton{.id = id, .onRelease = [&released](const ButtonEvent&) {
                                                                                return ++released, true;
                                                                            }}});
    }
};

// There is one back key action for the whole app, and each bar with a left button replaces it.
// Both bars exist here, yet only the later one reacts.
TEST(NavBarAndroid, TheBackKeyDoesWhatTheLastBarsButtonDoesSoundIncluded) {
    AndroidFixture f;
    int first = 0, second = 0;
    f.barWithButton("back", first);
    f.barWithButton("home", second);
    f.backKey();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(f.soundsPlayed("btnTap"), 1);
    // A bar without a left button leaves the key as it was.
    f.app().navBarModule.create(f.screen(), {.title = "Crop"});
    f.backKey();
    // One more than before: the key still runs the "home" button's action, although a newer bar
    // without a button has been created since.
    EXPECT_EQ(second, 2);
}

// The id "menu" is what makes the key ask instead of running the button's listener, so the counter
// stays 0 to the end. The second press shows that answering No does not use up the question.
TEST(NavBarAndroid, OnTheMenuTheBackKeyAsksToQuitAndNoArmsTheQuestionAgain) {
    AndroidFixture f;
    int released = 0;
    f.barWithButton("menu", released);
    f.backKey();
    auto* alert = f.h.platform().openAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title, "Wickora");
    EXPECT_EQ(alert->message, NavBarFactory::kQuitQuestion);
    EXPECT_EQ(alert->buttons, (std::vector<std::string>{"Yes", "No"}));
    ASSERT_TRUE(f.h.platform().pressAlertButton("No"));
    f.h.advance(50);
    EXPECT_FALSE(f.h.platform().exitRequested());
    f.backKey();
    ASSERT_TRUE(f.h.platform().pressAlertButton("Yes"));
    f.h.advance(50);
    EXPECT_TRUE(f.h.platform().exitRequested());
    EXPECT_EQ(released, 0);
}

TEST(NavBarAndroid, AQuitQuestionKeptFromAnEarlierMenuBarDoesNothing) {
    AndroidFixture f;
    int released = 0;
    f.barWithButton("menu", released);
    // A copy of the action as the menu bar set it, so it can still be called after the next bar
    // has replaced it.
    auto stale = f.app()._globalBackButton;
    f.barWithButton("back", released);
    stale();
    // The same wait as in backKey(), so a question that opened late would be caught too.
    f.h.advance(150);
    EXPECT_EQ(f.h.platform().openAlert(), nullptr);
}

TEST(MenuLeftPanel, SixRowsFiftyThreeHighAtAPitchOfFiftyFour) {
    UiFixture f;
    std::vector<std::string> released;
    auto& panel = f.screen().add<menuLeftPanel>(
        f.app(), MenuLeftPanelOptions{.width = 170, .onComplete = [&](const ButtonEvent& e) {
                                          return released.push_back(e.target->id), true;
                                      }});
    // In order from top to bottom: the loop takes the expected position of a row from its index
    // here.
    const char* ids[] = {"ranking", "history", "store", "profile", "settings", "moreApps"};
    for (int i = 0; i < 6; ++i) {
        auto* row = panel.row(ids[i]);
        ASSERT_NE(row, nullptr) << ids[i];
        const auto b = row->contentBounds();
        // Each row is 53 high with a gap of 1 under it. The last, at index 5, runs from 270 to
        // 323, so the tap at 296 below hits "moreApps" near its middle.
        EXPECT_DOUBLE_EQ(b.yMin, i * 54) << ids[i];
        EXPECT_DOUBLE_EQ(b.height(), 53) << ids[i];
        EXPECT_DOUBLE_EQ(b.width(), 170) << ids[i];
    }
    f.tap(100, 270 + 26);
    f.tap(100, 53.5);  // the gap between the first two rows
    ASSERT_TRUE(f.h.harness.driver().run("tap \"Store\""));
    // Three taps but two releases and two sounds: the one at 53.5 falls between the end of the
    // first row at 53 and the start of the second at 54, and must reach neither.
    EXPECT_EQ(released, (std::vector<std::string>{"moreApps", "store"}));
    EXPECT_EQ(f.soundsPlayed("btnTap"), 2);
}

}  // namespace
}  // namespace wickora::test
