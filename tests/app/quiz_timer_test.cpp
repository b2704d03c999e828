// The question timer (seconds, red, bonus, pause) and the 3-2-1-GO countdown.
#include "Question/Counter.h"
#include "quiz_fixture.h"

namespace wickora::test {
namespace {

// Puts a timer or a countdown directly on the stage, moves simulated time on, and reads back the
// text, colour, sounds and completion calls. cancelTimer() ends a count and returns the bonus for
// the seconds left, so the bonus tests call it last. Successive waits add up, each with 10 ms of
// slack, which stays far below a second within a test.
struct TimerTest : QuizFixture {
    Timer& makeTimer(TimerOptions options = {}) {
        return app().engine.stage().root().add<Timer>(app(), std::move(options));
    }
    // Just after `seconds` whole seconds of counting.
    void afterSeconds(double seconds) { advance(seconds * 1000 + 10); }
};

// The expected bonus is the seconds left divided by a step of time / 5, rounded up and held to at
// most 5. With time 20 the step is 4, so 7 s gone leaves 13, and 13 / 4 rounds up to 4. With time
// 12 the step is 2, and 12 / 2 = 6 is held to 5.
struct BonusCase {
    int time;
    double secondsElapsed;
    int bonus;
};

TEST_F(TimerTest, BonusFollowsTheSecondsLeft) {
    const BonusCase cases[] = {
        {20, 0, 5},  {20, 0.9, 5}, {20, 3, 5},  {20, 4, 4},   {20, 7, 4}, {20, 8, 3},  {20, 11, 3},
        {20, 12, 2}, {20, 15, 2},  {20, 16, 1}, {20, 19, 1},  {20, 20, 0},
        {30, 0, 5},  {30, 6, 4},   {30, 29, 1},  // step 6
        {12, 0, 5},  {12, 1, 5},   {12, 3, 5},  {12, 4, 4},  // step 2: never above the largest bonus
        {2, 0, 2},   {2, 1, 1},                           // step rounds to 0: counted as 1
    };
    for (const auto& c : cases) {
        auto& timer = makeTimer({.time = c.time});
        afterSeconds(c.secondsElapsed);
        EXPECT_EQ(timer.cancelTimer(), c.bonus) << "time " << c.time << ", after " << c.secondsElapsed << " s";
        // The timer leaves the stage before the next case adds its own.
        timer.removeSelf();
    }
}

TEST_F(TimerTest, ShowsTwoDigitsAndTurnsRedAtFiveSeconds) {
    auto& timer = makeTimer();
    EXPECT_EQ(timer.display().text(), "20");
    afterSeconds(10);
    EXPECT_EQ(timer.display().text(), "10");
    EXPECT_EQ(timer.status(), "normal");
    EXPECT_EQ(std::get<tessel::Color>(timer.display().fill()), tessel::Color::white());
    afterSeconds(1);
    EXPECT_EQ(timer.display().text(), "09");
    // Fourteen seconds have now passed in total. 6 is the last number still shown as normal, which
    // fixes the limit at exactly 5.
    afterSeconds(3);
    EXPECT_EQ(timer.display().text(), "06");
    EXPECT_EQ(timer.status(), "normal");
    afterSeconds(1);
    EXPECT_EQ(timer.display().text(), "05");
    EXPECT_EQ(timer.status(), "red");
    EXPECT_EQ(std::get<tessel::Color>(timer.display().fill()), Timer::kRed);
}

TEST_F(TimerTest, TimeoutReadsZeroAndCompletesOnce) {
    int completions = 0;
    auto& timer = makeTimer({.onComplete = [&] { ++completions; }});
    afterSeconds(19);
    EXPECT_EQ(completions, 0);
    afterSeconds(1);
    EXPECT_EQ(timer.display().text(), "00");
    EXPECT_EQ(completions, 1);
    // Time goes on well past the end to show that the timeout does not fire again, and the bonus
    // afterwards is 0.
    afterSeconds(5);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(timer.cancelTimer(), 0);
}

TEST_F(TimerTest, TickingSoundStartsOneSecondIn) {
    const double start = app().engine.runtime().nowMs();
    makeTimer();
    // The two waits end at 900 and 1100 ms, one on each side of the first second.
    advance(900);
    EXPECT_EQ(soundsNamed("quizSound"), 0);
    advance(200);
    ASSERT_EQ(soundsNamed("quizSound"), 1);
    const auto& played = h.platform().soundsPlayed().back();
    EXPECT_EQ(played.channel, 3);
    EXPECT_NEAR(played.timeMs - start, 1000, 20);
}

TEST_F(TimerTest, ManualStartWaitsForStart) {
    auto& timer = makeTimer({.manualStart = true});
    afterSeconds(5);
    EXPECT_EQ(timer.display().text(), "20");
    EXPECT_FALSE(timer.isRunning());
    timer.start();
    afterSeconds(1);
    EXPECT_EQ(timer.display().text(), "19");

    // A timer cancelled before it started has lost no seconds, so it returns the full bonus of 5.
    auto& never = makeTimer({.manualStart = true});
    afterSeconds(3);
    EXPECT_EQ(never.cancelTimer(), 5);
    never.start();  // an answered question does not start counting afterwards
    afterSeconds(3);
    EXPECT_EQ(never.display().text(), "20");
}

TEST_F(TimerTest, PauseFreezesCountAndSoundAndResumeContinuesTheSameSecond) {
    auto& timer = makeTimer();
    auto& audio = app().engine.platform().audio();
    // Half of the second showing "19" is used up here. After the resume, 450 ms leave about 50 ms
    // of it, and the next 100 ms cross into "18". A resume that began a fresh second would still
    // show "19" there.
    advance(1500);  // "19", ticking since 1 s
    ASSERT_EQ(timer.display().text(), "19");
    ASSERT_TRUE(audio.isActive(3));
    timer.pause();
    EXPECT_TRUE(audio.isPaused(3));
    advance(5000);
    EXPECT_EQ(timer.display().text(), "19");
    EXPECT_TRUE(audio.isPaused(3));
    timer.resume();
    EXPECT_FALSE(audio.isPaused(3));
    advance(450);  // half a second was left of that second
    EXPECT_EQ(timer.display().text(), "19");
    advance(100);
    EXPECT_EQ(timer.display().text(), "18");
    // 18 seconds left with a step of 4 round up to 5.
    EXPECT_EQ(timer.cancelTimer(), 5);
}

TEST_F(TimerTest, PauseWithoutARunningCountDoesNothing) {
    auto& timer = makeTimer({.manualStart = true});
    // Neither call may leave a mark behind: a timer still held as paused would stay at "20" after
    // start().
    timer.pause();
    timer.resume();
    timer.start();
    afterSeconds(1);
    EXPECT_EQ(timer.display().text(), "19");
}

TEST_F(TimerTest, CountdownShowsThreeTwoOneGoAndCompletesOnceAfterAboutFourPointEightSeconds) {
    int completions = 0;
    double completedAt = 0;
    const double start = app().engine.runtime().nowMs();
    auto& counter = app().engine.stage().root().add<Counter>(app(), CounterOptions{.onComplete = [&] {
        ++completions;
        completedAt = app().engine.runtime().nowMs();
    }});
    // Before its first step the countdown has no text and is shrunk almost to nothing.
    EXPECT_EQ(counter.display().text(), "");
    EXPECT_NEAR(counter.display().xScale(), 0.01, 1e-9);
    const std::pair<double, const char*> shown[] = {{1100, "3"}, {2100, "2"}, {3100, "1"}, {4100, "GO"}};
    for (const auto& [at, text] : shown) {
        // The wait is worked out from the start time, so small overruns of earlier steps do not
        // add up. Each look falls about 100 ms after a change of text, when it is already fully
        // opaque.
        advance(start + at - app().engine.runtime().nowMs());
        EXPECT_EQ(counter.display().text(), text) << at;
        EXPECT_EQ(counter.display().alpha(), 1) << at;
    }
    EXPECT_EQ(soundsNamed("quizCounter"), 1);
    EXPECT_EQ(completions, 0);
    advance(start + 5000 - app().engine.runtime().nowMs());
    EXPECT_EQ(completions, 1);
    EXPECT_NEAR(completedAt - start, 4800, 40);
    // A countdown that repeated would complete again or play its sound a second time in these 4
    // seconds.
    advance(4000);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(soundsNamed("quizCounter"), 1);
}

}  // namespace
}  // namespace wickora::test
