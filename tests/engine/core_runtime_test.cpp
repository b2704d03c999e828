/*
 * Drives the engine's loop of timers, deferred calls, frame listeners and pollables on a virtual
 * clock, so seconds of app time pass without real waiting. Some tests set the clock by hand and
 * call step() once, which shows what a single step does; others call advance(), which runs steps
 * up to a later time. Callbacks write into local variables that the test checks afterwards.
 * Suspension separates app time, which stands still, from the wall clock, which runs on.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/Runtime.h"

using namespace tessel;

namespace {

// The clock is declared before the runtime that refers to it, so it is built first and destroyed
// last.
struct Loop : ::testing::Test {
    VirtualClock clock;
    Runtime rt{clock};
};

TEST_F(Loop, RepeatingTimerCountsEachFiringAndStopsAfterItsIterations) {
    std::vector<std::pair<int, double>> fired;
    auto h = rt.every(100, 3, [&](const TimerEvent& e) { fired.emplace_back(e.count, e.timeMs); });
    rt.advance(1000);
    ASSERT_EQ(fired.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fired[static_cast<std::size_t>(i)].first, i + 1);
        // Timers fire from steps, so the reported time may differ from the due time by up to one
        // frame.
        EXPECT_NEAR(fired[static_cast<std::size_t>(i)].second, 100.0 * (i + 1), Runtime::kFrameMs);
    }
    EXPECT_FALSE(h.isActive());
}

TEST_F(Loop, TimersFireInTimeOrderEvenWithinOneStep) {
    std::vector<int> order;
    rt.after(30, [&](const TimerEvent&) { order.push_back(3); });
    rt.after(10, [&](const TimerEvent&) { order.push_back(1); });
    rt.after(20, [&](const TimerEvent&) { order.push_back(2); });
    // The clock jumps past all three due times before the single step, so the order has to come
    // from the due times and not from the order of the starts.
    clock.advanceTo(100);
    rt.step();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(Loop, PauseHoldsTheRemainingTimeAndResumeContinuesWithIt) {
    int fired = 0;
    auto h = rt.after(1000, [&](const TimerEvent&) { ++fired; });
    clock.advanceTo(400);
    rt.step();
    // Started at 0 for 1000 ms and paused at 400, the timer has 600 left. The jump to 5000 passes
    // its old due time without firing, and resuming there makes it due at 5600, so 5599 is still
    // too early.
    EXPECT_DOUBLE_EQ(h.pause(), 600);
    EXPECT_TRUE(h.isPaused());
    EXPECT_TRUE(h.isActive());
    clock.advanceTo(5000);
    rt.step();
    EXPECT_EQ(fired, 0);
    EXPECT_DOUBLE_EQ(h.resume(), 600);
    clock.advanceTo(5599);
    rt.step();
    EXPECT_EQ(fired, 0);
    clock.advanceTo(5600);
    rt.step();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(h.pause(), 0);  // finished: nothing to pause
}

TEST_F(Loop, CancellingInsideItsOwnCallbackStopsARepeatingTimer) {
    TimerHandle h;
    int fired = 0;
    // An iteration count of 0 means no limit. The handle is declared beforehand so that the
    // callback can reach it.
    h = rt.every(50, 0, [&](const TimerEvent& e) {
        ++fired;
        if (e.count == 2) h.cancel();
    });
    rt.advance(1000);
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(h.isActive());
}

TEST_F(Loop, ATimerCancelledByAnotherDueInTheSameStepDoesNotFire) {
    TimerHandle second;
    int secondFired = 0;
    rt.after(10, [&](const TimerEvent&) { second.cancel(); });
    // Both timers are due at 10 ms and the one started first runs first, so the second is already
    // due when it is cancelled.
    second = rt.after(10, [&](const TimerEvent&) { ++secondFired; });
    rt.advance(100);
    EXPECT_EQ(secondFired, 0);
}

TEST_F(Loop, TimerBoundToALifetimeDiesWithIt) {
    int fired = 0;
    auto owner = std::make_unique<Lifetime>();
    auto h = rt.every(10, 0, [&](const TimerEvent&) { ++fired; }, owner.get());
    rt.advance(25);
    // The count is remembered instead of fixed, as the test cares just that it stops growing once
    // the owner is gone.
    int before = fired;
    EXPECT_GT(before, 0);
    owner.reset();
    EXPECT_FALSE(h.isActive());
    rt.advance(100);
    EXPECT_EQ(fired, before);
}

TEST_F(Loop, DeferredCallsRunOnTheNextStepNeverInsideTheCall) {
    std::vector<int> seen;
    rt.defer([&] {
        seen.push_back(1);
        rt.defer([&] { seen.push_back(2); });  // queued while running: next step
    });
    EXPECT_TRUE(seen.empty());
    rt.step();
    EXPECT_EQ(seen, (std::vector<int>{1}));
    rt.step();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));

    Lifetime gone;
    bool ran = false;
    rt.defer([&] { ran = true; }, &gone);
    // The lifetime ends after the call is queued but before the step, so the queued call must be
    // dropped.
    gone.reset();
    rt.step();
    EXPECT_FALSE(ran);
}

TEST_F(Loop, AZeroDelayTimerStartedFromATimerWaitsForTheNextStep) {
    int fired = 0;
    std::function<void(const TimerEvent&)> again = [&](const TimerEvent&) {
        ++fired;
        // If a zero-delay timer could fire within the step that started it, this callback would
        // keep that step running for ever.
        rt.after(0, again);
    };
    rt.after(0, again);
    rt.step();
    EXPECT_EQ(fired, 1);
    rt.step();
    EXPECT_EQ(fired, 2);
}

TEST_F(Loop, AnExceptionIsReportedAndTheLoopGoesOn) {
    std::vector<UnhandledError> errors;
    rt.onUnhandledError.connect([&](const UnhandledError& e) { errors.push_back(e); });
    int later = 0;
    rt.after(10, [](const TimerEvent&) { throw std::runtime_error("boom"); });
    rt.after(10, [&](const TimerEvent&) { ++later; });
    // An int is no std::exception and has no text to read, hence the message "unknown exception".
    // Deferred calls run on the first step, before the timers at 10 ms, so this error is the first
    // in the list.
    rt.defer([] { throw 42; });
    rt.onFrame([](double) { throw std::logic_error("frame fault"); });
    rt.advance(50);
    EXPECT_EQ(later, 1);
    ASSERT_GE(errors.size(), 3u);
    EXPECT_EQ(errors[0].where, "deferred");
    EXPECT_EQ(errors[0].message, "unknown exception");
    bool sawTimer = false;
    for (auto& e : errors) sawTimer = sawTimer || (e.where == "timer" && e.message == "boom");
    EXPECT_TRUE(sawTimer);
}

TEST_F(Loop, FrameListenersMayRemoveEachOtherWhileDispatching) {
    int a = 0, b = 0;
    ListenerId idB = 0;
    rt.onFrame([&](double) {
        ++a;
        // idB is captured by reference, since the second listener gets its id after this one is
        // registered. Its removal takes effect within the same dispatch, so b stays 0.
        rt.removeFrameListener(idB);
    });
    idB = rt.onFrame([&](double) { ++b; });
    rt.step();
    rt.step();
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
}

struct SlowPoll : Pollable {
    int pendingPolls = 0;
    int polls = 0;
    bool poll() override {
        ++polls;
        // Counts down before answering: starting at 5, four polls report outstanding work and the
        // fifth reports none.
        if (pendingPolls > 0) --pendingPolls;
        return pendingPolls > 0;
    }
};

TEST_F(Loop, AdvanceWaitsForOutstandingWorkBeforeMovingTheVirtualClock) {
    SlowPoll p;
    rt.addPollable(&p);
    p.pendingPolls = 5;
    double clockWhenDone = -1;
    rt.onFrame([&](double) {
        if (clockWhenDone < 0 && p.pendingPolls == 0) clockWhenDone = clock.nowMs();
    });
    rt.advance(100);
    EXPECT_GE(p.polls, 5);
    EXPECT_LE(clockWhenDone, Runtime::kFrameMs + 1e-9);  // the reply took no virtual time
    EXPECT_DOUBLE_EQ(clock.nowMs(), 100);
    rt.removePollable(&p);
}

TEST_F(Loop, AdvanceGivesUpWaitingAfterTheRealTimeCap) {
    struct Stuck : Pollable {
        bool poll() override { return true; }
    } stuck;
    rt.addPollable(&stuck);
    // The second argument caps the real waiting time. This pollable stays busy for good, yet the
    // virtual clock must still reach 50.
    rt.advance(50, 5);
    EXPECT_DOUBLE_EQ(clock.nowMs(), 50);
    rt.removePollable(&stuck);
}

// While suspended, app timers stand still (a held one keeps its rest), wall-clock timers go on.
TEST_F(Loop, SuspensionHoldsAppTimersAndLetsWallClockTimersRun) {
    std::vector<std::string> fired;
    rt.after(1000, [&](const TimerEvent&) { fired.push_back("app"); });
    auto held = rt.after(500, [&](const TimerEvent&) { fired.push_back("held"); });
    rt.afterOnWallClock(1000, [&](const TimerEvent&) { fired.push_back("wall"); });
    rt.advance(300);
    held.pause();
    rt.suspend();
    // Covers 300 to 5300 on the wall clock, so the wall timer due at 1000 fires while the app
    // stands still at 300.
    rt.advance(5000);
    EXPECT_EQ(fired, (std::vector<std::string>{"wall"}));
    EXPECT_DOUBLE_EQ(rt.appTimeMs(), 300);
    rt.resume();
    EXPECT_DOUBLE_EQ(rt.appTimeMs(), 300);
    // Paused at 300 of 500, it has 200 left and is due at app time 500. Advancing 690 reaches 990,
    // past this timer but short of the one at 1000; the last 20 ms bring that one in.
    EXPECT_DOUBLE_EQ(held.resume(), 200);
    rt.advance(690);
    EXPECT_EQ(fired, (std::vector<std::string>{"wall", "held"}));
    rt.advance(20);
    EXPECT_EQ(fired, (std::vector<std::string>{"wall", "held", "app"}));
}

TEST_F(Loop, ARepeatingTimerCountsOnlyTheTimeTheAppRan) {
    int ticks = 0;
    rt.every(1000, 0, [&](const TimerEvent&) { ++ticks; });
    rt.advance(2010);
    rt.suspend();
    rt.suspend();  // a second suspend changes nothing
    rt.advance(5000);
    rt.resume();
    rt.resume();
    EXPECT_EQ(ticks, 2);
    // 2010 ms gave two ticks and left 990 to the third, so another 1000 ms of running time reaches
    // it at 3000; the suspended 5000 ms count for nothing.
    rt.advance(1000);
    EXPECT_EQ(ticks, 3);
}

// Frame listeners follow app time: none runs while suspended, and the first frame after resume
// is not handed the time the app spent in the background.
TEST_F(Loop, FrameListenersStandStillWhileSuspended) {
    int frames = 0;
    double frameTime = 0;
    rt.onFrame([&](double dt) {
        ++frames;
        frameTime += dt;
    });
    rt.advance(100);
    const int framesBefore = frames;
    rt.suspend();
    rt.advance(5000);
    EXPECT_EQ(frames, framesBefore);
    rt.resume();
    rt.advance(100);
    EXPECT_GT(frames, framesBefore);
    // The frames' times add up to the 200 ms the app ran, not the 5 s it spent suspended.
    EXPECT_NEAR(frameTime, 200, 1e-6);
}

}  // namespace
