// A guest practises a whole quiz from the main menu against the local backend world: splash,
// menu, category choice, getFiveQuestions, five question cards, the practice result. One process
// on a virtual clock; skipped when the world is not running (scripts/test always starts it).
#include <gtest/gtest.h>

#include "live_device.h"
#include "world_fixture.h"

namespace wickora::test {
namespace {

using PracticeAgainstTheWorld = WorldTest;

TEST_F(PracticeAgainstTheWorld, AGuestPractisesAFullQuizFromTheMenu) {
    LiveDevice g(settings, {.environment = "simulator"});
    g.harness.advance(50);
    ASSERT_TRUE(g.run("expect-scene Splash"));
    ASSERT_TRUE(g.run("wait-scene MenuScene 3000"));
    ASSERT_TRUE(g.app->parse.isGuestUser());
    ASSERT_TRUE(g.run("tap \"Us as Guest\""));  // the greeting prompt first
    ASSERT_TRUE(g.run("tap \"Practice\""));
    ASSERT_TRUE(g.run("expect-alert \"In which category you want to play?\""));
    ASSERT_TRUE(g.run("alert \"IPL\""));
    g.waitFor([&] { return !g.app->activityIndicator.isPlaying; });
    ASSERT_TRUE(g.run("wait-scene QuestionScreen 3000"));
    ASSERT_TRUE(g.run("expect \"Practice\""));
    for (int card = 1; card <= 5; ++card) {
        SCOPED_TRACE(card);
        ASSERT_TRUE(g.run("tap id=answer1"));
        ASSERT_TRUE(g.run("tap id=next"));  // practice waits for the player after each answer
    }
    ASSERT_TRUE(g.run("wait-scene MatchScreen 5000"));
    ASSERT_TRUE(g.run("expect-part \"in this practice session.\""));
    ASSERT_TRUE(g.run("expect \"Practice again\""));
}

}  // namespace
}  // namespace wickora::test
