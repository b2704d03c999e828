// Challenges between two players of the local backend world, answered from the games list:
// accepted, played by both in turn (the second from "My Turn"), and rejected, with every push
// between them brought by the relay.
#include "live_world.h"
#include "MenuScene.h"
#include "utilities/GamesScrollView.h"
#include "utilities/cloudFunctions.h"

namespace wickora::test {
namespace {

class GamesFlow : public MatchFlow {
protected:
    // A challenge made through the server function, as the friends screen will make it.
    bool challenge(LivePlayer& from, LivePlayer& to) {
        auto reply = std::make_shared<Json>();
        cloud::createChallengeMatch(from.app->parse, cloud::kCategoryIpl, to.app->parse.getUserId().value_or(""),
                                    [reply](const Json& r) { *reply = r; });
        return waitFor(from, [reply] { return !reply->is_null(); }, kReplyWaitMs) && isSuccess(*reply);
    }
    // Waits for the push alert and answers it.
    void answerAlert(LivePlayer& p, const std::string& message, const std::string& button) {
        ASSERT_TRUE(waitFor(p, [&p] { return p.harness.platform().openAlert() != nullptr; }, 5000)) << p.driver.describeScreen();
        EXPECT_EQ(p.harness.platform().openAlert()->message, message);
        ASSERT_TRUE(p.run("alert \"" + button + "\""));
        ASSERT_TRUE(waitFor(p, [&p] { return !p.app->activityIndicator.isPlaying; }, kReplyWaitMs));
    }
    // A view of one list on the menu, where the notifications screen will show the challenges.
    void showList(LivePlayer& p, GamesListType type) {
        p.app->GamesScrollViewModule.create(p.harness.engine().scenes().currentScene()->view(),
                                            {.type = type, .top = 60, .height = 240});
        p.run("wait 100");
    }
    void playQuiz(LivePlayer& p, int wrongCard) {
        ASSERT_TRUE(p.run("wait-scene QuestionScreen 8000"));
        for (int card = 1; card <= 5; ++card) {
            SCOPED_TRACE(card);
            answer(p, card != wrongCard);
            ASSERT_TRUE(nextCard(p, card + 1));
        }
        ASSERT_TRUE(p.run("wait-scene MatchScreen 5000"));
    }
    GamesScrollView& games(LivePlayer& p) { return p.app->GamesScrollViewModule; }
};

TEST_F(GamesFlow, AChallengeIsAcceptedPlayedAndContinuedFromMyTurn) {
    LivePlayer* ann = signUp("Ann");
    ASSERT_NE(ann, nullptr);
    LivePlayer* bob = signUp("Bob");
    ASSERT_NE(bob, nullptr);
    ASSERT_TRUE(challenge(*ann, *bob));

    answerAlert(*bob, "Ann has challenged you, do you want to play now or later?", "Play Later");
    EXPECT_EQ(games(*bob).getNotificationCount(), 1);
    EXPECT_TRUE(bob->shows("1"));  // the bar's badge
    showList(*bob, GamesListType::recieved);
    ASSERT_TRUE(bob->run("tap \"Ann wants to challenge you.\""));
    ASSERT_TRUE(bob->run("expect-alert \"Do you want to accept challenge?\""));
    ASSERT_TRUE(bob->run("alert \"Accept\""));
    ASSERT_TRUE(bob->run("wait-scene MatchScreen 5000"));

    answerAlert(*ann, "Bob has accepted your challenge. Do you want to play now or later?", "Play Later");
    playQuiz(*bob, 2);
    ASSERT_TRUE(bob->run("wait-for \"Ann is playing, please wait for a while\" 5000"));

    answerAlert(*ann, "Bob has played the quiz. Do you want to play now or later?", "LATER");
    ASSERT_EQ(games(*ann).list(GamesListType::myTurn).size(), 1u);
    ASSERT_TRUE(ann->run("tap \"Bob is waiting for you, now it's your turn\""));
    playQuiz(*ann, 0);  // straight into the quiz: no countdown
    ASSERT_TRUE(ann->run("wait-for \"You win!\" 5000"));
    ASSERT_TRUE(bob->run("wait-for \"You lose!\" 5000"));
    EXPECT_TRUE(bob->poller->brought("MatchCompleted"));
}

TEST_F(GamesFlow, ARejectedChallengeLeavesTheListsOfBothPlayers) {
    LivePlayer* cat = signUp("Cat");
    ASSERT_NE(cat, nullptr);
    LivePlayer* dan = signUp("Dan");
    ASSERT_NE(dan, nullptr);
    ASSERT_TRUE(challenge(*cat, *dan));
    answerAlert(*dan, "Cat has challenged you, do you want to play now or later?", "Play Later");
    dynamic_cast<MenuScene*>(cat->harness.engine().scenes().currentScene())->getMyMatches();
    ASSERT_TRUE(waitFor(*cat, [&] { return games(*cat).list(GamesListType::sent).size() == 1; }, kReplyWaitMs));

    showList(*dan, GamesListType::recieved);
    ASSERT_TRUE(dan->run("tap \"Cat wants to challenge you.\""));
    ASSERT_TRUE(dan->run("alert \"Reject\""));
    ASSERT_TRUE(waitFor(*dan, [&] { return games(*dan).getNotificationCount() == 0; }, kReplyWaitMs));
    EXPECT_FALSE(dan->shows("Cat wants to challenge you."));

    answerAlert(*cat, "Dan has rejected your challenge", "OK");
    EXPECT_TRUE(games(*cat).list(GamesListType::sent).empty());
    EXPECT_TRUE(cat->poller->brought("MatchRejected"));
}

}  // namespace
}  // namespace wickora::test
