/*
 * Drives a Stage on a virtual clock with hand-made touches and checks who hears them. A touch is
 * hit-tested from the topmost object down and offered to listeners until one returns true, but it
 * goes straight to a focused object when its touch id has one. Many tests log what they hear as
 * strings, so one comparison checks both the receivers and their order. Later tests cover removal
 * during dispatch, several fingers, errors and the mapping from screen pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/Image.h"
#include "display/Shapes.h"
#include "display_fixture.h"

using namespace tessel;
using tessel::testing::StageWorld;

namespace {

const char* phaseName(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began: return "began";
        case TouchPhase::Moved: return "moved";
        case TouchPhase::Ended: return "ended";
        case TouchPhase::Cancelled: return "cancelled";
    }
    return "?";
}

// gtest builds a new fixture for each test, so the stage, the clock and the log start afresh.
// StageWorld is a base so that tests can call touch and advance directly.
struct Touches : ::testing::Test, StageWorld {
    std::vector<std::string> log;
    // A 100x100 box centred at (x, y), logging its touches as "<name>:<phase>".
    Rect& box(const std::string& name, double x, double y, bool handles = true) {
        auto& r = stage.root().add<Rect>(100, 100);
        r.setPosition(x, y);
        r.id = name;
        // The name is copied into the listener because the argument may be gone by the time a
        // touch arrives.
        r.addTouchListener([this, name, handles](const TouchEvent& e) {
            log.push_back(name + ":" + phaseName(e.phase));
            return handles;
        });
        return r;
    }
};

TEST_F(Touches, TheTopmostObjectGetsTheTouchAndHandlingStopsIt) {
    box("below", 100, 100);
    box("above", 120, 120);
    // The boxes span 50 to 150 and 70 to 170 on both axes, so (110, 110) lies in both and draw
    // order decides.
    touch(0, TouchPhase::Began, 110, 110);
    EXPECT_EQ(log, (std::vector<std::string>{"above:began"}));
}

TEST_F(Touches, AnUnhandledTouchGoesOnToTheObjectBelow) {
    box("below", 100, 100);
    box("above", 120, 120, false);
    touch(0, TouchPhase::Began, 110, 110);
    EXPECT_EQ(log, (std::vector<std::string>{"above:began", "below:began"}));
}

TEST_F(Touches, HitTestingFollowsVisibilityAlphaAndHitTestable) {
    struct Case {
        bool visible;
        double alpha;
        bool hitTestable;
        bool hit;
    };
    // Alpha 0 hides an object from hit tests just as visible = false does, and hitTestable
    // overrides both, so the last two rows are hit.
    const Case cases[] = {
        {true, 1, false, true}, {false, 1, false, false}, {true, 0, false, false},
        {true, 0, true, true},  {false, 1, true, true},
    };
    for (const auto& c : cases) {
        stage.root().removeAll();
        auto& r = box("r", 50, 50);
        r.setVisible(c.visible);
        r.setAlpha(c.alpha);
        r.setHitTestable(c.hitTestable);
        EXPECT_EQ(stage.hitTest(50, 50) == &r, c.hit) << c.visible << " " << c.alpha << " " << c.hitTestable;
    }
}

TEST_F(Touches, AnInvisibleGroupHidesItsChildrenFromTouches) {
    auto& g = stage.root().add<Group>();
    auto& r = g.add<Rect>(50, 50);
    r.addTouchListener([](const TouchEvent&) { return true; });
    EXPECT_EQ(stage.hitTest(0, 0), &r);
    g.setVisible(false);
    EXPECT_EQ(stage.hitTest(0, 0), nullptr);
}

TEST_F(Touches, AContainerClipsTouchesToItsBox) {
    auto& c = stage.root().add<Container>(40, 40);
    c.setPosition(100, 100);
    auto& wide = c.add<Rect>(200, 200);
    wide.addTouchListener([](const TouchEvent&) { return true; });
    EXPECT_EQ(stage.hitTest(110, 110), &wide);
    EXPECT_EQ(stage.hitTest(150, 100), nullptr);  // inside the rect, outside the container
}

TEST_F(Touches, AGroupListenerHearsTouchesOnItsChildren) {
    auto& g = stage.root().add<Group>();
    g.setPosition(200, 200);
    g.add<Rect>(20, 20);
    int got = 0;
    g.addTouchListener([&](const TouchEvent& e) {
        // The event names the object whose listener runs, the group, although the finger is on its
        // child. The comparison adds 1 when true.
        got += e.target == &g;
        return true;
    });
    touch(0, TouchPhase::Began, 205, 205);
    touch(0, TouchPhase::Ended, 205, 205);
    touch(1, TouchPhase::Began, 100, 100);  // nothing of the group there
    EXPECT_EQ(got, 2);
}

TEST_F(Touches, FocusSendsEveryPhaseToTheFocusedObjectWhereverTheFingerGoes) {
    auto& a = box("a", 50, 50, false);
    box("b", 250, 250);
    // The logging listener returns false, so the touch goes on to this one, which was added second
    // and takes the focus for this touch id.
    a.addTouchListener([&](const TouchEvent& e) {
        if (e.phase == TouchPhase::Began) stage.setFocus(&a, e.id);
        return true;
    });
    touch(7, TouchPhase::Began, 50, 50);
    EXPECT_EQ(stage.focus(7), &a);
    touch(7, TouchPhase::Moved, 250, 250);
    touch(7, TouchPhase::Ended, 250, 250);
    EXPECT_EQ(log, (std::vector<std::string>{"a:began", "a:moved", "a:ended"}));
    EXPECT_EQ(stage.focus(7), nullptr);  // ends with the touch
    EXPECT_EQ(stage.focus(0), nullptr);
}

TEST_F(Touches, WithoutFocusLaterPhasesGoToWhateverIsUnderTheFinger) {
    box("a", 50, 50);
    box("b", 250, 250);
    touch(0, TouchPhase::Began, 50, 50);
    touch(0, TouchPhase::Moved, 250, 250);
    touch(0, TouchPhase::Ended, 250, 250);
    EXPECT_EQ(log, (std::vector<std::string>{"a:began", "b:moved", "b:ended"}));
}

TEST_F(Touches, ATapFollowsTheEndedPhaseOnlyWhenTheFingerStayedClose) {
    auto& r = box("r", 100, 100);
    r.addTapListener([&](const TapEvent& e) {
        log.push_back("tap" + std::to_string(e.numTaps));
        return true;
    });
    stage.tapContent(100, 100);
    EXPECT_EQ(log, (std::vector<std::string>{"r:began", "r:ended", "tap1"}));

    log.clear();
    advance(1000);
    // Both ends lie inside the box (50 to 150), so it is the distance of about 57 units that rules
    // out the tap, not leaving the object.
    touch(0, TouchPhase::Began, 80, 80);
    touch(0, TouchPhase::Moved, 120, 120);
    touch(0, TouchPhase::Ended, 120, 120);
    EXPECT_EQ(log, (std::vector<std::string>{"r:began", "r:moved", "r:ended"}));

    log.clear();
    advance(1000);
    touch(0, TouchPhase::Began, 100, 100);
    touch(0, TouchPhase::Cancelled, 100, 100);
    EXPECT_EQ(log, (std::vector<std::string>{"r:began", "r:cancelled"}));
}

TEST_F(Touches, TwoQuickTapsCountAsADoubleTap) {
    auto& r = stage.root().add<Rect>(100, 100);
    r.setPosition(100, 100);
    std::vector<int> taps;
    r.addTapListener([&](const TapEvent& e) {
        taps.push_back(e.numTaps);
        return true;
    });
    stage.tapContent(100, 100);
    advance(100);
    // 100 ms later and 2 units away still belongs with the first tap, so numTaps is 2. After 2000
    // ms the count starts again at 1.
    stage.tapContent(102, 100);
    advance(2000);
    stage.tapContent(100, 100);
    EXPECT_EQ(taps, (std::vector<int>{1, 2, 1}));
}

TEST_F(Touches, ARemovedObjectIsNeverTouchedAgainEvenWithFocusOrAKeptReference) {
    auto& a = box("a", 50, 50, false);
    a.addTouchListener([&](const TouchEvent& e) {
        if (e.phase == TouchPhase::Began) stage.setFocus(&a, e.id);
        return true;
    });
    touch(0, TouchPhase::Began, 50, 50);
    // Being alive is not enough: the shared pointer keeps the object in memory, so it is the
    // removal from the tree that must end its touches.
    auto kept = a.shared();  // someone still holds it
    a.removeSelf();
    touch(0, TouchPhase::Moved, 55, 55);
    touch(0, TouchPhase::Ended, 55, 55);
    EXPECT_EQ(log, (std::vector<std::string>{"a:began"}));
    EXPECT_EQ(stage.hitTest(50, 50), nullptr);
}

TEST_F(Touches, ALateCallbackBoundToARemovedObjectFindsItGone) {
    auto& r = box("r", 50, 50);
    std::weak_ptr<DisplayObject> handle = r.weak();
    bool timerRan = false, stillThere = true;
    runtime.after(100, [&](const TimerEvent&) { timerRan = true; }, &r.lifetime());
    Signal<> later;
    later.connect([&] { stillThere = true; }, &r.lifetime());
    // This timer is not bound to the object, so it still fires at 200 ms and reads the handle,
    // while the bound one at 100 ms must not run.
    runtime.after(200, [&, handle](const TimerEvent&) { stillThere = !handle.expired(); });
    // Nobody else holds the rect, so this destroys it and r must not be used from here on.
    r.removeSelf();
    stillThere = false;
    later.emit();
    advance(300);
    EXPECT_FALSE(timerRan);
    EXPECT_FALSE(stillThere);
    EXPECT_TRUE(handle.expired());
}

TEST_F(Touches, AListenerMayRemoveItsObjectOrAnotherListenerDuringDispatch) {
    auto& r = stage.root().add<Rect>(100, 100);
    r.setPosition(50, 50);
    int second = 0;
    // Captured by reference, since the id is known only after the listener that removes it has
    // been added.
    ListenerId secondId = 0;
    r.addTouchListener([&](const TouchEvent&) {
        r.removeListener(secondId);
        return false;
    });
    secondId = r.addTouchListener([&](const TouchEvent&) { return ++second > 0; });
    auto& doomed = stage.root().add<Rect>(100, 100);
    doomed.setPosition(50, 50);
    doomed.addTouchListener([&](const TouchEvent&) {
        // This object is topmost, so its listener runs first. It returns false, and the dispatch
        // must go on to r although the object it came from is gone.
        doomed.removeSelf();  // dies inside its own listener
        return false;
    });
    touch(0, TouchPhase::Began, 50, 50);
    touch(0, TouchPhase::Ended, 50, 50);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(stage.root().numChildren(), 1);
}

TEST_F(Touches, WithMultitouchEachFingerHasItsOwnFocus) {
    stage.setMultitouch(true);
    auto& a = box("a", 50, 50, false);
    auto& b = box("b", 250, 250, false);
    for (Rect* r : {&a, &b})
        r->addTouchListener([this, r](const TouchEvent& e) {
            if (e.phase == TouchPhase::Began) stage.setFocus(r, e.id);
            return true;
        });
    touch(1, TouchPhase::Began, 50, 50);
    touch(2, TouchPhase::Began, 250, 250);
    // The fingers swap places, and each still reports to the object it began on.
    touch(1, TouchPhase::Moved, 250, 250);
    touch(2, TouchPhase::Moved, 50, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"a:began", "b:began", "a:moved", "b:moved"}));
}

TEST_F(Touches, WithoutMultitouchASecondFingerIsIgnored) {
    box("a", 50, 50);
    box("b", 250, 250);
    touch(1, TouchPhase::Began, 50, 50);
    touch(2, TouchPhase::Began, 250, 250);
    // Finger 1 is still down, so both phases of finger 2 are dropped while the end of finger 1
    // still arrives.
    touch(2, TouchPhase::Ended, 250, 250);
    touch(1, TouchPhase::Ended, 50, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"a:began", "a:ended"}));
}

TEST_F(Touches, AnExceptionInATouchListenerIsReported) {
    std::vector<std::string> where;
    runtime.onUnhandledError.connect([&](const UnhandledError& e) { where.push_back(e.where); });
    auto& r = stage.root().add<Rect>(10, 10);
    r.addTouchListener([](const TouchEvent&) -> bool { throw std::runtime_error("bad"); });
    touch(0, TouchPhase::Began, 0, 0);
    EXPECT_EQ(where, (std::vector<std::string>{"touch"}));
}

TEST_F(Touches, ScreenPixelsMapIntoTheLetterboxedContentArea) {
    // The scale is the smaller of 1000 / 320 = 3.125 and 960 / 480 = 2. Content is then 640 pixels
    // wide, leaving (1000 - 640) / 2 = 180 on each side.
    ContentArea area{320, 480, 1000, 960};  // wider screen: bars left and right
    EXPECT_DOUBLE_EQ(area.scale(), 2);
    EXPECT_DOUBLE_EQ(area.offsetX(), 180);
    EXPECT_DOUBLE_EQ(area.offsetY(), 0);
    Stage wide(runtime, area, tessel::testing::testDirectories());
    auto& r = wide.root().add<Rect>(10, 10);
    r.setPosition(100, 200);
    double gotX = 0, gotY = 0;
    r.addTouchListener([&](const TouchEvent& e) {
        gotX = e.x;
        gotY = e.y;
        return true;
    });
    // touch takes screen pixels, unlike touchContent, which the fixture uses: (380 - 180) / 2 =
    // 100 and 400 / 2 = 200.
    wide.touch(RawTouch{0, TouchPhase::Began, 180 + 200, 400});
    EXPECT_DOUBLE_EQ(gotX, 100);
    EXPECT_DOUBLE_EQ(gotY, 200);
}

}  // namespace
