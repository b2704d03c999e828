// Whole random matches against the local backend world, played as a person would from the main
// menu: "Play", the category alert, the search overlay, the 3-2-1-GO countdown, five question
// cards answered by tapping, the match screen's submission and its result. Every player is a
// headless app in this process on one virtual clock (HeadlessHarness::advanceTogether).
#include "live_world.h"

namespace wickora::test {
namespace {

TEST_F(MatchFlow, TwoPlayersPlayARandomMatchFromTheMenuToBothResults) {
    LivePlayer* ann = signUp("Ann");
    ASSERT_NE(ann, nullptr);
    LivePlayer* bob = signUp("Bob");
    ASSERT_NE(bob, nullptr);

    startSearch(*ann, "IPL");
    ASSERT_TRUE(ann->run("wait-for \"00:09\" 2000"));  // the search countdown runs
    ASSERT_TRUE(ann->app->randomSearch.waitingMatchId.has_value()) << "another search was waiting in IPL";
    const std::string matchId = *ann->app->randomSearch.waitingMatchId;

    startSearch(*bob, "IPL");
    // Bob joins Ann's match at once; the relay brings Ann MatchJoined and her search ends too.
    ASSERT_TRUE(waitFor(*bob, [&] { return bob->shows("3") || bob->shows("2"); }, 3000)) << bob->driver.describeScreen();
    ASSERT_TRUE(waitFor(*ann, [&] { return ann->shows("3") || ann->shows("2"); }, 3000)) << ann->driver.describeScreen();
    EXPECT_EQ(bob->app->randomSearch.activeMatchId.value_or(""), matchId);
    EXPECT_EQ(ann->app->randomSearch.activeMatchId.value_or(""), matchId);
    EXPECT_TRUE(ann->poller->brought("MatchJoined"));
    ASSERT_TRUE(ann->run("wait-scene QuestionScreen 8000"));
    ASSERT_TRUE(bob->run("wait-scene QuestionScreen 8000"));

    // Ann answers every card right; Bob misses the second and the fourth. Bob ends first.
    for (int card = 1; card <= 5; ++card) {
        SCOPED_TRACE(card);
        answer(*bob, card != 2 && card != 4);
        if (card == 5) {
            ASSERT_TRUE(bob->run("wait-scene MatchScreen 5000"));
            ASSERT_TRUE(bob->run("wait-for \"Ann is playing, please wait for a while\" 5000"));
        }
        answer(*ann, true);
        ASSERT_TRUE(nextCard(*ann, card + 1));
        if (card < 5) {
            ASSERT_TRUE(nextCard(*bob, card + 1));
        }
    }
    ASSERT_TRUE(ann->run("wait-scene MatchScreen 5000"));
    // Ann's score decides the match: her own reply shows it.
    ASSERT_TRUE(ann->run("wait-for \"You win!\" 5000"));
    EXPECT_FALSE(bob->matchScreen()->resultButtonsShown());
    // Bob learns it from MatchCompleted, brought by his relay poller.
    ASSERT_TRUE(bob->run("wait-for \"You lose!\" 5000"));
    EXPECT_TRUE(bob->poller->brought("MatchCompleted"));
    EXPECT_TRUE(bob->matchScreen()->resultButtonsShown());
    EXPECT_EQ(ann->matchScreen()->totalRow().opponent->text(), bob->matchScreen()->totalRow().own->text());
    EXPECT_EQ(bob->matchScreen()->totalRow().opponent->text(), ann->matchScreen()->totalRow().own->text());
    EXPECT_TRUE(ann->shows("New challenge"));
}

TEST_F(MatchFlow, ALoneSearchFromTheMenuEndsAgainstAComputerOpponentOfferingPlay) {
    LivePlayer* cat = signUp("Cat");
    ASSERT_NE(cat, nullptr);
    startSearch(*cat, "ICCWorldCup");
    ASSERT_TRUE(cat->run("wait-for \"00:09\" 2000"));
    ASSERT_TRUE(cat->app->randomSearch.waitingMatchId.has_value()) << "another search was waiting in Questions";
    ASSERT_TRUE(cat->run("wait-for \"00:01\" 10000"));  // nobody joins
    ASSERT_TRUE(waitFor(*cat, [&] { return cat->shows("3") || cat->shows("2"); }, 3000)) << cat->driver.describeScreen();
    ASSERT_TRUE(cat->run("wait-scene QuestionScreen 8000"));
    for (int card = 1; card <= 5; ++card) {
        SCOPED_TRACE(card);
        answer(*cat, card % 2 == 1);
        ASSERT_TRUE(nextCard(*cat, card + 1));
    }
    ASSERT_TRUE(cat->run("wait-scene MatchScreen 5000"));
    // The computer's score comes in with Cat's own: the result shows at once.
    ASSERT_TRUE(waitFor(*cat, [&] { return cat->matchScreen() && cat->matchScreen()->resultButtonsShown(); }, 5000))
        << cat->driver.describeScreen();
    EXPECT_NE(cat->matchScreen()->status(), "");
    EXPECT_TRUE(cat->shows("Play"));
    EXPECT_FALSE(cat->shows("New challenge"));
}

}  // namespace
}  // namespace wickora::test
