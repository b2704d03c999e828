// Friends between two players of the local backend world, all through the screens: one finds the
// other by part of the display name, adds and challenges them; the other hears of it by push,
// accepts from the notifications screen and plays; the first is told, plays too, and at last
// removes the friend again.
#include <sstream>

#include "AddNewFriendScene.h"
#include "FriendListScene.h"
#include "live_world.h"
#include "utilities/Challenge.h"

namespace wickora::test {
namespace {

class FriendsFlow : public MatchFlow {
protected:
    // Waits for an alert with this message and answers it.
    void answerAlert(LivePlayer& p, const std::string& message, const std::string& button) {
        ASSERT_TRUE(waitFor(p, [&p] { return p.harness.platform().openAlert() != nullptr; }, 5000)) << p.driver.describeScreen();
        EXPECT_EQ(p.harness.platform().openAlert()->message, message);
        ASSERT_TRUE(p.run("alert \"" + button + "\""));
        ASSERT_TRUE(waitFor(p, [&p] { return !p.app->activityIndicator.isPlaying; }, kReplyWaitMs));
    }
    bool idle(LivePlayer& p) {
        return waitFor(p, [&p] { return !p.app->activityIndicator.isPlaying; }, kReplyWaitMs);
    }
    // The bar's bell on the menu, tapped where it lies.
    void tapBell(LivePlayer& p) {
        auto* bell = named(p.harness.engine().scenes().currentScene()->view(), "notifications");
        ASSERT_NE(bell, nullptr) << p.driver.describeScreen();
        const auto b = bell->contentBounds();
        std::ostringstream line;
        line << "tap-at " << (b.xMin + b.xMax) / 2 << ' ' << (b.yMin + b.yMax) / 2;
        ASSERT_TRUE(p.run(line.str()));
    }
    static tessel::DisplayObject* named(tessel::Group& group, const std::string& name) {
        for (const auto& child : group.children()) {
            if (child->name == name) return child.get();
            if (auto* g = dynamic_cast<tessel::Group*>(child.get()))
                if (auto* found = named(*g, name)) return found;
        }
        return nullptr;
    }
    void playQuiz(LivePlayer& p) {
        ASSERT_TRUE(p.run("wait-scene QuestionScreen 8000"));
        for (int card = 1; card <= 5; ++card) {
            SCOPED_TRACE(card);
            answer(p, true);
            ASSERT_TRUE(nextCard(p, card + 1));
        }
        ASSERT_TRUE(p.run("wait-scene MatchScreen 5000"));
    }
};

TEST_F(FriendsFlow, AFriendFoundByNameIsChallengedAcceptsFromTheBellPlaysAndIsRemoved) {
    const std::string aName = "Ayla" + suffix, bName = "Boro" + suffix;
    LivePlayer* a = signUp(aName);
    if (!a) GTEST_SKIP() << "the backend world is not running (scripts/backend up)";
    LivePlayer* b = signUp(bName);
    ASSERT_NE(b, nullptr);

    // A finds B by a part of the display name and adds B.
    ASSERT_TRUE(a->run("tap \"Challenge a friend\""));
    ASSERT_TRUE(a->run("wait-scene FriendListScene 2000"));
    ASSERT_TRUE(a->run("wait-for \"You have no friend.\" 5000"));
    ASSERT_TRUE(a->run("tap \"Add friend\""));
    ASSERT_TRUE(a->run("wait-scene AddNewFriendScene 2000"));
    ASSERT_TRUE(a->run("type searchFriend \"oro" + suffix + "\""));
    ASSERT_TRUE(a->run("return searchFriend"));
    ASSERT_TRUE(a->run("wait-for \"" + bName + "\" 5000"));
    auto* search = dynamic_cast<AddNewFriendScene*>(a->harness.engine().scenes().currentScene());
    ASSERT_NE(search, nullptr);
    ASSERT_EQ(search->results().size(), 1u);
    ASSERT_TRUE(a->run("tap \"" + bName + "\""));
    ASSERT_TRUE(waitFor(*a, [search] { return search->results().empty(); }, kReplyWaitMs));
    answerAlert(*b, aName + " has added you as a friend", "OK");

    // A challenges B in IPL from the friends list.
    ASSERT_TRUE(a->run("tap-at 29.6 18.5"));  // "back"
    ASSERT_TRUE(a->run("wait-scene FriendListScene 2000"));
    ASSERT_TRUE(a->run("wait-for \"" + bName + "\" 5000"));
    ASSERT_TRUE(a->run("tap \"" + bName + "\""));
    ASSERT_TRUE(a->run("expect-alert \"In which category you want to play?\""));
    ASSERT_TRUE(a->run("alert \"IPL\""));
    answerAlert(*a, kChallengeCreated, "Ok");

    // B hears of it, opens the bell and accepts.
    answerAlert(*b, aName + " has challenged you, do you want to play now or later?", "Play Later");
    EXPECT_TRUE(b->poller->brought("ChallengeCreated"));
    ASSERT_TRUE(b->run("wait 300"));
    tapBell(*b);
    ASSERT_TRUE(b->run("wait-scene NotificationScene 2000"));
    ASSERT_TRUE(b->run("wait-for-part \"wants to challenge you.\" 3000"));
    std::string row;  // the games list shortens the name
    for (const auto& text : b->driver.visibleTexts())
        if (text.find("wants to challenge you.") != std::string::npos) row = text;
    EXPECT_EQ(row.rfind(aName.substr(0, 4), 0), 0u) << row;
    ASSERT_TRUE(b->run("tap \"" + row + "\""));
    ASSERT_TRUE(b->run("expect-alert \"Do you want to accept challenge?\""));
    ASSERT_TRUE(b->run("alert \"Accept\""));
    ASSERT_TRUE(b->run("wait-scene MatchScreen 5000"));

    // A is told twice and continues the match after B has played.
    answerAlert(*a, bName + " has accepted your challenge. Do you want to play now or later?", "Play Later");
    playQuiz(*b);
    answerAlert(*a, bName + " has played the quiz. Do you want to play now or later?", "PLAY");
    playQuiz(*a);
    const auto decided = [a] { return a->shows("You win!") || a->shows("You lose!") || a->shows("Quiz tie!"); };
    ASSERT_TRUE(waitFor(*a, decided, 5000)) << a->driver.describeScreen();

    // A removes B: the list is empty again.
    ASSERT_TRUE(a->run("tap-at 29.6 18.5"));  // the match screen's bar button to the menu
    ASSERT_TRUE(a->run("wait-scene MenuScene 2000"));
    ASSERT_TRUE(idle(*a));
    ASSERT_TRUE(a->run("tap \"Challenge a friend\""));
    ASSERT_TRUE(a->run("wait-scene FriendListScene 2000"));
    ASSERT_TRUE(a->run("wait-for \"" + bName + "\" 5000"));
    ASSERT_TRUE(a->run("tap id=editFriends"));
    ASSERT_TRUE(a->run("tap \"" + bName + "\""));
    answerAlert(*a, "Are you sure, you want to remove " + bName + "_" + suffix + " from your friends?", "Yes");
    ASSERT_TRUE(a->run("wait-for \"You have no friend.\" 5000"));
    auto* friends = dynamic_cast<FriendListScene*>(a->harness.engine().scenes().currentScene());
    ASSERT_NE(friends, nullptr);
    EXPECT_TRUE(friends->friends().empty());
    EXPECT_FALSE(friends->isDeleteMode());
    ASSERT_TRUE(idle(*a));
}

}  // namespace
}  // namespace wickora::test
