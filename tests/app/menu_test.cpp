// The splash screen into the menu, the menu's buttons and guest redirects, its parameters
// (random, showRateUs), the engagement prompt it picks, the games list reload and the relay.
#include "menu_fixture.h"

#include "utilities/GamesScrollView.h"
#include "utilities/RandomFindingAnimation.h"
#include "utilities/RatePrompt.h"

namespace wickora::test {
namespace {

// The reply body for a games list of two matches. The count of 2 that the list tests expect comes
// from here, so a change to this text changes those expectations too.
const char* kMatches = R"({"result":[{"objectId":"m1"},{"objectId":"m2"}]})";

TEST(Splash, OpensTheMenuFromTheSplashAfterTwoSecondsWithTheMusic) {
    MenuHarness h;
    // Together with the next step this brackets the two seconds: 1750 ms is still the splash, and
    // 450 ms more makes 2200 ms, which must be the menu.
    h.advance(1700);  // 1750 ms after the splash was entered
    EXPECT_EQ(h.scene(), "Splash");
    EXPECT_FALSE(h.played("bgmusic"));
    h.advance(450);
    EXPECT_EQ(h.scene(), "MenuScene");
    EXPECT_TRUE(h.played("bgmusic"));
    h.advance(100);
    // A first launch: a guest, greeted as one coming from the splash.
    EXPECT_EQ(h.openPrompt(), "after_splash_menu");
    EXPECT_TRUE(h.harness.driver().onScreen("Sign In"));
    // A guest has no games to list, so entering the menu must not send the request at all.
    EXPECT_TRUE(h.calls("getMyMatches").empty());
}

TEST(Splash, ShowsTheLogoOnlyAfterTheTopHalfHasSlidDown) {
    MenuHarness h;
    // Finds the logo by its file among the direct children of the scene's view. It looks up the
    // current scene on each call, so it only works while the splash is still showing.
    auto logoAlpha = [&] {
        for (const auto& child : h.app->engine.scenes().currentScene()->view().children()) {
            if (auto* img = dynamic_cast<tessel::Image*>(child.get()); img && img->file() == "assets/images/splash_logo.png")
                return img->alpha();
        }
        // No logo found gives -1, a value no real alpha has, so a missing image fails both checks
        // below instead of passing as a hidden one.
        return -1.0;
    };
    h.advance(800);  // the half picture is still sliding
    EXPECT_EQ(logoAlpha(), 0);
    // 1600 ms of advancing in all, which leaves the splash on screen: the fade has to finish
    // before the change to the menu at two seconds.
    h.advance(800);  // fade over
    EXPECT_NEAR(logoAlpha(), 1, 1e-9);
}

TEST(Menu, GuestPromptDependsOnWhereTheMenuWasOpenedFrom) {
    MenuHarness h;
    h.enter("MenuScene", {{"credentialScreen", "splash"}});
    EXPECT_EQ(h.openPrompt(), "after_splash_menu");
    // Leaving for another scene first makes the menu open anew, this time through gotoMenu and
    // without the splash parameter.
    h.enter("NewsScene");
    h.app->utility.gotoMenu();
    h.advance(300);
    EXPECT_EQ(h.openPrompt(), "after_other_menu");

    MenuHarness signedIn;
    // The player signs in before the menu is entered, since the entry is where the prompt is
    // picked.
    signedIn.signIn();
    signedIn.enter("MenuScene", {{"credentialScreen", "splash"}});
    EXPECT_EQ(signedIn.openPrompt(), "");
}

TEST(Menu, GuestsAreSentToTheLogInScreenForEveryAccountFeature) {
    struct Case {
        const char* what;
        bool openPanel;
    };
    // The first field is the target given to the driver: id= finds an object by its id, a quoted
    // text by what it shows. The flag marks the rows that lie in the side panel and can't be
    // tapped until it is open.
    const Case cases[] = {
        {"id=random", false},  {"id=friend", false},  {"id=multiplierStrip", false}, {"\"Sign In\"", false},
        {"id=ranking", true},  {"id=history", true},  {"id=store", true},            {"id=profile", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new app for each case, because a successful tap ends on the log in screen and would
        // leave no menu for the next one.
        MenuHarness h;
        h.enter("MenuScene");
        h.closePrompt();
        if (c.openPanel) {
            ASSERT_TRUE(h.openPanelButton());
            h.advance(300);
            ASSERT_TRUE(h.menu()->isPanelOpen());
        }
        ASSERT_TRUE(h.tap(c.what));
        h.advance(400);
        EXPECT_EQ(h.scene(), "LoginScene");
        // Checked for each case, though it matters most for id=random: the redirect must come
        // before a search is started on the server.
        EXPECT_TRUE(h.calls("joinRandomNewGame").empty());
        EXPECT_EQ(h.platform().openAlert(), nullptr);  // no category choice for a guest
    }
}

TEST(Menu, NewsIsOpenToGuestsAndLogsItsEvent) {
    MenuHarness h;
    h.enter("MenuScene");
    h.closePrompt();
    ASSERT_TRUE(h.tap("\"News\""));
    h.advance(300);
    EXPECT_EQ(h.scene(), "NewsScene");
    EXPECT_TRUE(h.logged("NEWS"));
    EXPECT_TRUE(h.played("btnTap"));
}

TEST(Menu, SidePanelOpensSlidingTheContentAndOpensScreensForGuestsToo) {
    MenuHarness h;
    h.enter("MenuScene");
    h.closePrompt();
    ASSERT_TRUE(h.openPanelButton());
    h.advance(300);
    EXPECT_TRUE(h.menu()->isPanelOpen());
    EXPECT_TRUE(h.played("panelSwipeSound"));
    // The dimming cover closes it again.
    ASSERT_TRUE(h.harness.driver().execute("tap-at 300 400").ok);
    // Time for the panel to slide away, as after opening it. The second opening below also shows
    // that closing leaves the button usable.
    h.advance(300);
    EXPECT_FALSE(h.menu()->isPanelOpen());
    EXPECT_EQ(h.scene(), "MenuScene");

    ASSERT_TRUE(h.openPanelButton());
    h.advance(300);
    ASSERT_TRUE(h.tap("id=settings"));
    h.advance(300);
    EXPECT_EQ(h.scene(), "Settings");
}

TEST(Menu, SignedInPlayerLoadsTheGamesListOnEntry) {
    MenuHarness h;
    h.signIn();
    // The reply is held so that the request stays in flight, which is the only time the loading
    // indicator can be seen. The test answers it by its id further down.
    h.transport().on("POST", "functions/getMyMatches", [](const tessel::HttpRequest&) {
        return tessel::FakeReply::held();
    });
    h.enter("MenuScene");
    auto calls = h.calls("getMyMatches");
    ASSERT_EQ(calls.size(), 1u);
    // The default of 0 makes a missing field fail the comparison instead of throwing.
    EXPECT_EQ(MenuHarness::body(*calls[0]).value("numberOfRecords", 0), 10);
    EXPECT_TRUE(h.app->activityIndicator.isPlaying);
    EXPECT_EQ(h.app->activityIndicator.caption(), "Loading");
    EXPECT_EQ(h.openPrompt(), "");

    h.transport().respond(calls[0]->id, {200, kMatches});
    h.advance(100);
    EXPECT_FALSE(h.app->activityIndicator.isPlaying);
    EXPECT_EQ(h.app->GamesScrollViewModule.getMatchsCount(), 2);

    // The push controller asks again; offline the list keeps what it had and the player is told.
    h.transport().setOffline(true);
    // Called directly, without entering the menu again, so the two matches already listed are
    // still there when the request fails. The count below must stay 2, not drop to 0.
    h.menu()->getMyMatches();
    h.advance(300);
    EXPECT_FALSE(h.app->activityIndicator.isPlaying);
    EXPECT_EQ(h.app->GamesScrollViewModule.getMatchsCount(), 2);
    EXPECT_EQ(h.alertText(), Utilities::kOfflineMessage);
    EXPECT_EQ(h.scene(), "MenuScene");
}

TEST(Menu, RandomStartsASearchAfter750msWithTouchesBlockedUntilThen) {
    MenuHarness h;
    h.signIn();
    h.transport().on("POST", "functions/getMyMatches", [](const tessel::HttpRequest&) {
        return tessel::FakeReply{200, kMatches};
    });
    // A waiting game without an opponent, so the search goes on after the reply instead of opening
    // a match.
    h.transport().on("POST", "functions/joinRandomNewGame", [](const tessel::HttpRequest&) {
        return tessel::FakeReply{200, R"({"result":{"objectId":"w1","isWaiting":true}})"};
    });
    // An answer without a result: no match came of the search, which leads to the no opponent
    // message at the end.
    h.transport().on("POST", "functions/matchOrDelete", [](const tessel::HttpRequest&) {
        return tessel::FakeReply{200, R"({})"};
    });
    // Goes to the scene without the fixture's enter(), which would already use up 300 ms. The
    // checks at 600 ms and 900 ms then lie on either side of the 750 ms delay.
    h.app->engine.scenes().gotoScene("MenuScene", tessel::SceneOptions{.params = {{"random", true}}});
    h.advance(600);
    EXPECT_TRUE(h.menu()->touchBlocker()->isEnabled());
    EXPECT_EQ(h.platform().openAlert(), nullptr);
    // The result of the tap is left unchecked on purpose: what counts is that the button under the
    // blocker logged nothing.
    h.tap("\"Practice\"");
    EXPECT_FALSE(h.logged("PRACTICE"));  // the blocker is over the buttons
    // With the random parameter the entry does not load the games. The single getMyMatches call
    // counted at the end is therefore the reload after the search.
    EXPECT_TRUE(h.calls("getMyMatches").empty());

    h.advance(300);
    EXPECT_FALSE(h.menu()->touchBlocker()->isEnabled());
    EXPECT_EQ(h.alertText(), "In which category you want to play?");
    ASSERT_TRUE(h.platform().pressAlertButton("IPL"));
    h.advance(300);
    ASSERT_EQ(h.calls("joinRandomNewGame").size(), 1u);
    EXPECT_TRUE(h.menu()->animator()->isFindingAnimPlaying);

    // Nobody joins: the search ends without a match and the menu reloads its games.
    h.advance(11000);
    // Exactly one call: the search closes its waiting game once, however long the clock runs on.
    EXPECT_EQ(h.calls("matchOrDelete").size(), 1u);
    EXPECT_EQ(h.calls("getMyMatches").size(), 1u);
    EXPECT_EQ(h.alertText(), RandomFindingAnimation::kNoOpponent);
}

TEST(Menu, PlayOpensTheCategoryChoiceForASignedInPlayer) {
    MenuHarness h;
    h.signIn();
    h.transport().on("POST", "functions/getMyMatches", [](const tessel::HttpRequest&) {
        return tessel::FakeReply{200, kMatches};
    });
    h.enter("MenuScene");
    ASSERT_TRUE(h.tap("\"Play\""));
    h.advance(300);
    EXPECT_EQ(h.alertText(), "In which category you want to play?");
    EXPECT_EQ(h.scene(), "MenuScene");
}

TEST(Menu, ShowsTheMultiplierRunningWhenItWasCreated) {
    MenuHarness h;
    h.signIn();
    // One multiplier of type 3, set before the entry because the menu reads it while it is being
    // built. The type is the factor expected both in the stack module and in the name of the
    // strip's picture.
    h.parse().setUserMultiplier(Json::array({{{"type", 3}, {"createTimeInSec", 600}}}));
    h.enter("MenuScene");
    EXPECT_EQ(h.app->stackModule.currentMultilier, 3);
    EXPECT_NE(h.harness.driver().dumpText().find("multiplier3x"), std::string::npos);
}

TEST(Menu, ShowRateUsAsksUnlessThePlayerAnsweredForGood) {
    MenuHarness h;
    h.enter("MenuScene", {{"showRateUs", true}});
    h.advance(200);
    EXPECT_EQ(h.alertText(), ratePrompt::kQuestion);
    ASSERT_TRUE(h.platform().pressAlertButton("Never Remind"));
    h.enter("NewsScene");
    // The same parameter as the first time, on a newly opened menu, so only the stored answer can
    // keep the question away.
    h.enter("MenuScene", {{"showRateUs", true}});
    h.advance(200);
    EXPECT_EQ(h.platform().openAlert(), nullptr);
}

// Records the parameters it was entered with.
struct ProbeScene final : tessel::Scene {
    explicit ProbeScene(std::vector<Json>& seen) : seen_(seen) {}
    // The parameters go into the test's vector, not into the scene, because the factory makes a
    // new scene object whenever it is asked and a record kept inside would be lost with the old
    // one.
    void create(const tessel::SceneEvent& e) override { seen_.push_back(e.params); }
    std::vector<Json>& seen_;
};

TEST(Relay, GoesOnToTheNamedSceneWithTheSameParametersAfterHalfASecond) {
    MenuHarness h;
    std::vector<Json> seen;
    h.app->engine.scenes().registerScene("ProbeScene", [&seen] { return std::make_unique<ProbeScene>(seen); });
    h.enter("ProbeScene");  // the target may well be the screen just left
    // The indicator is started by hand to stand for a caller that left it running: the relay must
    // keep it through the wait and stop it when it moves on.
    h.app->activityIndicator.play({.enableText = true, .text = "Preparing quiz"});
    const Json params = {{"sceneName", "ProbeScene"}, {"result", {{"objectId", "m9"}}}};
    h.app->engine.scenes().gotoScene("dummyScene", tessel::SceneOptions{.params = params});
    // 400 ms is short of the half second, and 200 ms more makes 600 ms, just past it.
    h.advance(400);
    EXPECT_EQ(h.scene(), "dummyScene");
    EXPECT_TRUE(h.app->activityIndicator.isPlaying);
    h.advance(200);
    EXPECT_EQ(h.scene(), "ProbeScene");
    // Two entries: the first from entering the probe directly, the second from the relay, so the
    // relayed parameters are at index 1. They are compared whole, sceneName included.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], params);
    EXPECT_FALSE(h.app->activityIndicator.isPlaying);
}

TEST(Relay, GoesToTheMenuWhenNoSceneIsNamed) {
    MenuHarness h;
    h.enter("dummyScene", {{"showRateUs", true}});
    // With the 300 ms inside enter() this makes 600 ms, enough for the relay's half second. The
    // question needs the further 200 ms below.
    h.advance(300);
    EXPECT_EQ(h.scene(), "MenuScene");
    h.advance(200);
    EXPECT_EQ(h.alertText(), ratePrompt::kQuestion);  // the parameters went along
}

}  // namespace
}  // namespace wickora::test
