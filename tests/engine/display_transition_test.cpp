/*
 * Checks the easing curves by value and then the Transitions engine on a virtual clock. A
 * TweenSpec names the values, the timing and the callbacks, to starts a tween and returns a
 * handle, and the runtime's steps move the target and deliver the callbacks. Because time moves on
 * request, a test can compare a position at a chosen millisecond. The later tests cover
 * cancelling, suspending, pausing, losing the target and resizing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "core/Runtime.h"
#include "display/Transition.h"
#include "display/Group.h"
#include "display/Shapes.h"

using namespace tessel;

namespace {

struct Tweens : ::testing::Test {
    VirtualClock clock;
    Runtime rt{clock};
    Transitions tweens{rt};
    std::shared_ptr<Group> root = std::make_shared<Group>();
    // The group shares ownership of the box, so a test that wants it destroyed has to remove it
    // from the group as well as drop its own pointer.
    std::shared_ptr<Rect> box() {
        auto r = std::make_shared<Rect>(10, 10);
        root->insert(r);
        return r;
    }
};

TweenSpec spec100() {
    TweenSpec s;
    s.timeMs = 100;
    return s;
}

struct EasingCase {
    const char* name;
    easing::Fn fn;
    double mid;  // value at t = 0.5
};

TEST(Easing, EveryFunctionStartsAtZeroEndsAtOneAndHasItsShape) {
    // The middle value tells curves apart where the two ends agree. inQuad at 0.5 is 0.5 squared,
    // 0.25, and outQuad mirrors it as 1 - 0.25 = 0.75; the in-out curves pass through 0.5.
    const EasingCase cases[] = {
        {"linear", easing::linear, 0.5},
        {"inSine", easing::inSine, 1 - std::cos(std::numbers::pi / 4)},
        {"outSine", easing::outSine, std::sin(std::numbers::pi / 4)},
        {"inOutSine", easing::inOutSine, 0.5},
        {"inQuad", easing::inQuad, 0.25},
        {"outQuad", easing::outQuad, 0.75},
        {"inOutQuad", easing::inOutQuad, 0.5},
        {"inCubic", easing::inCubic, 0.125},
        {"outCubic", easing::outCubic, 0.875},
        {"outCirc", easing::outCirc, std::sqrt(0.75)},
        {"outExpo", easing::outExpo, 1 - std::pow(2, -5)},
        {"inOutExpo", easing::inOutExpo, 0.5},
        {"outBounce", easing::outBounce, 0.765625},
        {"inOutBounce", easing::inOutBounce, 0.5},
        {"outElastic", easing::outElastic, 1 + std::pow(2, -5) * std::sin(4.25 * 2 * std::numbers::pi / 3)},
        {"outBack", easing::outBack, 1 + 2.70158 * -0.125 + 1.70158 * 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.fn(0), 0, 1e-9);
        EXPECT_NEAR(c.fn(1), 1, 1e-9);
        EXPECT_NEAR(c.fn(0.5), c.mid, 1e-9);
    }
    // Overshooting curves go past the end on the way.
    EXPECT_GT(easing::outBack(0.7), 1);
    // By the formula used in the table, 1 + 2^-1 * sin(0.25 * 2 * pi / 3) = 1.25.
    EXPECT_GT(easing::outElastic(0.1), 1);
}

TEST_F(Tweens, ATweenReachesItsExactEndValuesAndCompletesOnce) {
    const easing::Fn fns[] = {easing::linear, easing::outCubic, easing::inOutBounce, easing::outElastic, easing::outBack};
    for (auto fn : fns) {
        auto r = box();
        int completed = 0;
        TweenSpec tweenSpec;
        tweenSpec.timeMs = 250;
        tweenSpec.easing = fn;
        tweenSpec.x = 100;
        tweenSpec.y = -40;
        tweenSpec.alpha = 0.25;
        tweenSpec.xScale = 2;
        tweenSpec.rotation = 90;
        tweenSpec.onComplete = [&] { ++completed; };
        auto h = tweens.to(r, tweenSpec);
        rt.advance(100);
        EXPECT_TRUE(h.isActive());
        EXPECT_EQ(completed, 0);
        // 300 ms in total, past the 250 ms of the tween, so the end values must be exact even for
        // curves that overshoot on the way.
        rt.advance(200);
        EXPECT_EQ(completed, 1);
        EXPECT_DOUBLE_EQ(r->x(), 100);
        EXPECT_DOUBLE_EQ(r->y(), -40);
        EXPECT_DOUBLE_EQ(r->alpha(), 0.25);
        EXPECT_DOUBLE_EQ(r->xScale(), 2);
        EXPECT_DOUBLE_EQ(r->rotation(), 90);
        EXPECT_FALSE(h.isActive());
    }
}

TEST_F(Tweens, LinearTweenIsHalfwayAtHalfTimeAndWaitsOutItsDelay) {
    auto r = box();
    TweenSpec tweenSpec;
    tweenSpec.timeMs = 200;
    tweenSpec.delayMs = 100;
    tweenSpec.x = 200;
    tweens.to(r, tweenSpec);
    // Clock and step are driven apart, so there is one step at 50, 100 and 200 ms and the start
    // value is read at exactly 100.
    clock.advanceTo(50);
    rt.step();
    EXPECT_DOUBLE_EQ(r->x(), 0);
    r->setX(20);  // where it stands when the delay ends is where it starts from
    clock.advanceTo(100);
    rt.step();
    clock.advanceTo(200);
    rt.step();
    // Half of the 200 ms has passed since the delay: 20 + (200 - 20) * 0.5 = 110.
    EXPECT_DOUBLE_EQ(r->x(), 110);
}

TEST_F(Tweens, FromJumpsToTheGivenValuesAndReturns) {
    auto r = box();
    r->setAlpha(0.8);
    TweenSpec tweenSpec;
    tweenSpec.timeMs = 100;
    tweenSpec.alpha = 0;
    tweenSpec.yScale = 0.01;
    tweens.from(r, tweenSpec);
    // The jump happens inside the call, before a step runs. The values the box had, 0.8 and 1,
    // become the end of the tween.
    EXPECT_DOUBLE_EQ(r->alpha(), 0);
    EXPECT_DOUBLE_EQ(r->yScale(), 0.01);
    rt.advance(150);
    EXPECT_DOUBLE_EQ(r->alpha(), 0.8);
    EXPECT_DOUBLE_EQ(r->yScale(), 1);
}

TEST_F(Tweens, AZeroTimeTweenCompletesOnTheNextStepNotInsideTheCall) {
    auto r = box();
    bool completed = false;
    TweenSpec tweenSpec;
    tweenSpec.timeMs = 0;
    tweenSpec.x = 5;
    tweenSpec.onComplete = [&] { completed = true; };
    tweens.to(r, tweenSpec);
    EXPECT_FALSE(completed);
    EXPECT_DOUBLE_EQ(r->x(), 0);
    rt.step();
    EXPECT_TRUE(completed);
    EXPECT_DOUBLE_EQ(r->x(), 5);
}

TEST_F(Tweens, CancelCallsOnCancelLaterAndNeverCompletes) {
    auto r = box();
    int completed = 0, cancelled = 0;
    TweenSpec tweenSpec;
    tweenSpec.timeMs = 100;
    tweenSpec.x = 50;
    tweenSpec.onComplete = [&] { ++completed; };
    tweenSpec.onCancel = [&] { ++cancelled; };
    auto h = tweens.to(r, tweenSpec);
    rt.advance(40);
    double at = r->x();
    h.cancel();
    // A second cancel adds nothing: onCancel still runs once.
    h.cancel();
    EXPECT_EQ(cancelled, 0);  // delivered on the loop
    rt.advance(200);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(completed, 0);
    EXPECT_DOUBLE_EQ(r->x(), at);
}

TEST_F(Tweens, CancelTransitionsStopsEveryTweenOfThatObjectOnly) {
    auto a = box(), b = box();
    TweenSpec tweenSpec;
    tweenSpec.timeMs = 100;
    tweenSpec.x = 50;
    tweens.to(a, tweenSpec);
    auto fade = spec100();
    fade.alpha = 0.5;
    tweens.to(a, fade);
    tweens.to(b, tweenSpec);
    // Cancelled before the first step, so a keeps its starting x and alpha although it had two
    // tweens.
    tweens.cancel(*a);
    rt.advance(200);
    EXPECT_DOUBLE_EQ(a->x(), 0);
    EXPECT_DOUBLE_EQ(a->alpha(), 1);
    EXPECT_DOUBLE_EQ(b->x(), 50);
}

TEST_F(Tweens, ASuspendedAppsTweenStandsStillAndContinuesOnResume) {
    auto r = box();
    auto tweenSpec = spec100();
    tweenSpec.x = 100;
    int completed = 0;
    tweenSpec.onComplete = [&] { ++completed; };
    tweens.to(r, tweenSpec);
    rt.advance(50);
    rt.suspend();
    rt.advance(1000);
    EXPECT_NEAR(r->x(), 50, 1e-9);
    EXPECT_EQ(completed, 0);
    rt.resume();
    rt.advance(25);
    EXPECT_NEAR(r->x(), 75, 1e-9);
    // App time is now 50 + 25 + 30 = 105 ms, past the 100 of the tween; the 1000 ms spent
    // suspended do not count.
    rt.advance(30);
    EXPECT_DOUBLE_EQ(r->x(), 100);
    EXPECT_EQ(completed, 1);
}

TEST_F(Tweens, PauseFreezesAndResumeContinuesFromTheSamePoint) {
    auto r = box();
    auto tweenSpec = spec100();
    tweenSpec.x = 100;
    auto h = tweens.to(r, tweenSpec);
    clock.advanceTo(50);
    rt.step();
    h.pause();
    clock.advanceTo(500);
    rt.step();
    EXPECT_DOUBLE_EQ(r->x(), 50);
    h.resume();
    // Paused from 50 to 500, so 525 is the 75th millisecond of the tween.
    clock.advanceTo(525);
    rt.step();
    EXPECT_DOUBLE_EQ(r->x(), 75);
}

TEST_F(Tweens, ATweenWhoseTargetIsRemovedEndsSilently) {
    auto r = box();
    bool completed = false;
    TweenSpec tweenSpec;
    tweenSpec.timeMs = 100;
    tweenSpec.x = 10;
    tweenSpec.onComplete = [&] { completed = true; };
    auto h = tweens.to(r, tweenSpec);
    rt.advance(30);
    r->removeSelf();
    // The tween does not own its target, so this destroys the box and the handle turns inactive
    // before the loop runs again.
    r.reset();  // the last owner lets go
    EXPECT_FALSE(h.isActive());
    rt.advance(200);
    EXPECT_FALSE(completed);
}

TEST_F(Tweens, ResizingTweensChangeTheSize) {
    auto r = box();
    auto tweenSpec = spec100();
    tweenSpec.width = 30;
    tweenSpec.height = 40;
    tweens.to(r, tweenSpec);
    rt.advance(150);
    EXPECT_DOUBLE_EQ(r->width(), 30);
    EXPECT_DOUBLE_EQ(r->height(), 40);
}

}  // namespace
