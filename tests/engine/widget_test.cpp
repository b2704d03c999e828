/*
 * Drives buttons, tables, scroll views and tab bars with scripted touches and checks what their
 * callbacks heard and what state the widgets are left in. Touches go in through touch() or
 * stage.tapContent(), and callbacks turn the resulting events into short strings that are compared
 * with the expected sequence. Tests call advance() where a hold, momentum or an eased scroll needs
 * time to pass. Table tests call build() first, which fills a table and steps the runtime once so
 * that rows exist before they are touched.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "display_fixture.h"
#include "widget/Button.h"
#include "widget/ScrollView.h"
#include "widget/TabBar.h"
#include "widget/TableView.h"

using namespace tessel;

namespace {

// The stage, runtime, texts, touch() and advance() used below come from StageWorld. The test
// framework builds a new fixture for each test, so no widget or touch carries over.
struct Widgets : ::testing::Test, tessel::testing::StageWorld {};

// There is no default label, so a compiler can warn when a phase is added without a name; "?"
// covers values outside the enum.
const char* phaseName(ButtonEvent::Phase p) {
    switch (p) {
        case ButtonEvent::Phase::Press: return "press";
        case ButtonEvent::Phase::Moved: return "moved";
        case ButtonEvent::Phase::Release: return "release";
        case ButtonEvent::Phase::Cancelled: return "cancelled";
    }
    return "?";
}

TEST_F(Widgets, AButtonPressesShowsItsOverFaceAndReleasesOnlyInside) {
    std::vector<std::string> log;
    ButtonOptions o;
    o.label = "Play";
    o.width = 100;
    o.height = 40;
    // Only press and release are hooked up here, so the drag further down leaves no trace in the
    // log.
    o.onPress = [&](const ButtonEvent& e) { log.push_back(phaseName(e.phase)); };
    o.onRelease = [&](const ButtonEvent& e) { log.push_back(phaseName(e.phase)); };
    auto& b = stage.root().add<Button>(texts, o);
    b.setPosition(160, 100);
    // No id was set in the options, so this is the default.
    EXPECT_EQ(b.id, "button");
    EXPECT_EQ(b.label(), "Play");

    touch(0, TouchPhase::Began, 160, 100);
    EXPECT_TRUE(b.overFace().isVisible());
    EXPECT_FALSE(b.defaultFace().isVisible());
    EXPECT_EQ(stage.focus(0), &b);
    // The point is 140 to the right of the button's position, and the button is only 100 wide.
    touch(0, TouchPhase::Moved, 300, 300);  // outside: the default face, still focused
    EXPECT_FALSE(b.overFace().isVisible());
    touch(0, TouchPhase::Ended, 300, 300);
    EXPECT_EQ(log, (std::vector<std::string>{"press"}));

    // One tap is a full press and release, adding two entries to the one left by the abandoned
    // press.
    stage.tapContent(170, 110);
    EXPECT_EQ(log, (std::vector<std::string>{"press", "press", "release"}));
    EXPECT_FALSE(b.isPressed());
    EXPECT_TRUE(b.defaultFace().isVisible());
}

TEST_F(Widgets, AButtonsOnEventHearsEveryPhaseAndADisabledButtonNone) {
    std::vector<std::string> log;
    ButtonOptions o;
    o.onEvent = [&](const ButtonEvent& e) { log.push_back(std::string(phaseName(e.phase)) + (e.inside ? "+" : "-")); };
    // Must never be heard: when onEvent is set it receives the release in place of onRelease,
    // which is why the log has "release+" and no "onRelease".
    o.onRelease = [&](const ButtonEvent&) { log.push_back("onRelease"); };
    auto& b = stage.root().add<Button>(texts, o);
    b.setPosition(100, 100);
    touch(0, TouchPhase::Began, 100, 100);
    touch(0, TouchPhase::Moved, 400, 100);
    // Coming back inside makes the press good again, so lifting the finger here counts as a
    // release.
    touch(0, TouchPhase::Moved, 101, 100);
    touch(0, TouchPhase::Ended, 101, 100);
    EXPECT_EQ(log, (std::vector<std::string>{"press+", "moved-", "moved+", "release+"}));
    log.clear();
    b.setEnabled(false);
    stage.tapContent(100, 100);
    EXPECT_TRUE(log.empty());
}

// What a release callback does besides being told.
enum class OnRelease { Nothing, RemovesTheButton, Throws };

TEST_F(Widgets, APressEndsBeforeItsCallbackRunsWhateverTheCallbackDoes) {
    struct Step {
        TouchPhase phase;
        double x, y;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        OnRelease onRelease;
        // What onEvent should hear, with "+" for inside and "-" for outside. Lifting the finger
        // outside reports nothing, neither a release nor a cancel.
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"press inside, release inside",
         {{TouchPhase::Began, 100, 100}, {TouchPhase::Ended, 105, 100}},
         OnRelease::Nothing,
         {"press+", "release+"}},
        {"press, drag out, release outside",
         {{TouchPhase::Began, 100, 100}, {TouchPhase::Moved, 300, 300}, {TouchPhase::Ended, 300, 300}},
         OnRelease::Nothing,
         {"press+", "moved-"}},
        {"release removes the button",
         {{TouchPhase::Began, 100, 100}, {TouchPhase::Ended, 100, 100}},
         OnRelease::RemovesTheButton,
         {"press+", "release+"}},
        {"release throws",
         {{TouchPhase::Began, 100, 100}, {TouchPhase::Ended, 100, 100}},
         OnRelease::Throws,
         {"press+", "release+"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> heard;
        ButtonOptions o;
        o.width = 100;
        o.height = 40;
        o.onEvent = [&](const ButtonEvent& e) {
            heard.push_back(std::string(phaseName(e.phase)) + (e.inside ? "+" : "-"));
            // By the time a release is reported, the pressed state and the touch focus must
            // already be cleared. Otherwise a callback that removes the button or throws would
            // leave them set.
            if (e.phase != ButtonEvent::Phase::Release) return;
            EXPECT_FALSE(e.target->isPressed());
            EXPECT_EQ(stage.focus(0), nullptr);
            if (c.onRelease == OnRelease::RemovesTheButton) e.target->removeSelf();
            // Nothing in this test catches the exception, so the widget or stage code has to stop
            // it before it comes out of touch().
            if (c.onRelease == OnRelease::Throws) throw std::runtime_error("release failed");
        };
        auto* button = &stage.root().add<Button>(texts, o);
        button->setPosition(100, 100);
        // Shows whether the button was destroyed without keeping it alive; the raw pointer must
        // not be used once this has expired.
        auto weakButton = button->weak<Button>();
        for (const auto& step : c.steps) touch(0, step.phase, step.x, step.y);

        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(stage.focus(0), nullptr);
        if (c.onRelease == OnRelease::RemovesTheButton) {
            EXPECT_TRUE(weakButton.expired());
        } else {
            ASSERT_FALSE(weakButton.expired());
            EXPECT_FALSE(button->isPressed());
            EXPECT_TRUE(button->defaultFace().isVisible());
            EXPECT_FALSE(button->overFace().isVisible());
            // Cleared away so that the next case's touches at the same spot reach its own button.
            button->removeSelf();
        }
    }
}

// A table of `rows` rows 40 high in a 200-high window, recording renders and touches.
struct Table : Widgets {
    std::vector<int> rendered;
    std::vector<std::string> touches;
    TableView* table = nullptr;
    // Runs after the touch has been recorded, so it may delete the row or the whole contents of
    // the table.
    std::function<void(const TableRowTouchEvent&)> extraTouch;

    void build(int rows, bool locked = false) {
        TableViewOptions o;
        o.top = 100;
        o.width = 320;
        o.height = 200;
        o.isLocked = locked;
        o.onRowRender = [this](const TableRowRenderEvent& e) {
            rendered.push_back(e.index);
            EXPECT_EQ(e.params["name"], "row" + std::to_string(e.index));
            EXPECT_DOUBLE_EQ(e.height, 40);
            e.row.add<Rect>(10, 10);
        };
        o.onRowTouch = [this](const TableRowTouchEvent& e) {
            // Indexed by the numeric phase, so the order must match the phase enum of
            // TableRowTouchEvent.
            static const char* names[] = {"press", "release", "tap", "swipeLeft", "swipeRight", "cancelled"};
            touches.push_back(std::string(names[static_cast<int>(e.phase)]) + ":" + std::to_string(e.index));
            if (extraTouch) extraTouch(e);
        };
        // The stage owns the table; this pointer is only borrowed and has to be dropped when a
        // test removes the table.
        table = &stage.root().add<TableView>(runtime, o);
        for (int i = 0; i < rows; ++i) {
            TableRowOptions r;
            r.height = 40;
            r.params = {{"name", "row" + std::to_string(i)}};
            table->insertRow(r);
        }
        // Gives the runtime one step, so the inserted rows are laid out and the near ones rendered
        // before the test goes on.
        runtime.step();
    }
    // Content y of row i's centre while not scrolled.
    static double rowY(int i) { return 100 + 40 * i + 20; }
};

TEST_F(Table, RendersOnlyTheRowsNearTheVisibleWindow) {
    build(100);
    ASSERT_FALSE(rendered.empty());
    EXPECT_EQ(rendered.front(), 0);
    EXPECT_NE(table->rowGroup(0), nullptr);
    // The window shows 200 / 40 = 5 rows, 0 to 4. Row 5 lies just below it and is rendered ahead
    // of being seen.
    EXPECT_NE(table->rowGroup(5), nullptr);
    EXPECT_EQ(table->rowGroup(99), nullptr);
    EXPECT_LT(rendered.size(), 20u);
    EXPECT_DOUBLE_EQ(table->contentHeight(), 4000);

    rendered.clear();
    // Row 98 at the top would need an offset of -3920, but the last full window starts at -3800,
    // which puts row 95 at the top.
    table->scrollToIndex(98, 0);
    EXPECT_NE(table->rowGroup(95), nullptr);
    EXPECT_EQ(table->rowGroup(0), nullptr);
    EXPECT_DOUBLE_EQ(table->contentOffset(), -(4000 - 200));  // clamped at the end
}

TEST_F(Table, AQuickTouchIsATapAndAHeldOneIsPressThenRelease) {
    build(10);
    stage.tapContent(50, rowY(2));
    EXPECT_EQ(touches, (std::vector<std::string>{"tap:2"}));

    touches.clear();
    touch(0, TouchPhase::Began, 50, rowY(3));
    // Holding for 150 ms is long enough for the press to be reported on its own; the later lift is
    // then a release, not a tap.
    advance(150);
    EXPECT_EQ(touches, (std::vector<std::string>{"press:3"}));
    touch(0, TouchPhase::Ended, 52, rowY(3));
    EXPECT_EQ(touches, (std::vector<std::string>{"press:3", "release:3"}));
}

TEST_F(Table, DraggingScrollsWithMomentumAndCancelsThePress) {
    build(100);
    // (280 - 100) / 40 is 4.5, so the finger lands in the middle of row 4.
    touch(0, TouchPhase::Began, 50, 280);
    advance(150);
    // Five moves of 30 bring the finger from 280 to 130, and the content follows one to one to an
    // offset of -150. The time between moves gives the drag a speed to throw on with.
    for (int i = 1; i <= 5; ++i) {
        touch(0, TouchPhase::Moved, 50, 280 - 30.0 * i);
        advance(16);
    }
    touch(0, TouchPhase::Ended, 50, 130);
    EXPECT_EQ(touches, (std::vector<std::string>{"press:4", "cancelled:4"}));
    double released = table->contentOffset();
    EXPECT_NEAR(released, -150, 1e-9);
    advance(100);
    EXPECT_LT(table->contentOffset(), released);  // thrown on
    advance(5000);
    EXPECT_FALSE(table->isScrolling());
    // The throw must stop within the content: 4000 high less the 200 window leaves 3800 to scroll.
    EXPECT_GE(table->contentOffset(), -3800);
}

TEST_F(Table, OverscrollSpringsBackIntoRange) {
    build(3);  // shorter than the window: nowhere to scroll
    touch(0, TouchPhase::Began, 50, 120);
    touch(0, TouchPhase::Moved, 50, 200);
    // Three rows make 120 in a 200 window, so the only resting offset is 0 and a positive value
    // means the content was pulled below its top.
    EXPECT_GT(table->contentOffset(), 0);
    advance(200);
    touch(0, TouchPhase::Ended, 50, 200);
    advance(1000);
    EXPECT_DOUBLE_EQ(table->contentOffset(), 0);
}

TEST_F(Table, HorizontalFlicksSwipe) {
    // Locked, so the table does not scroll. The finger goes 100 to the left with no time passing,
    // and the swipe is the only event: no press or tap comes with it.
    build(5, true);
    touch(0, TouchPhase::Began, 200, rowY(1));
    touch(0, TouchPhase::Moved, 120, rowY(1));
    touch(0, TouchPhase::Ended, 100, rowY(1));
    EXPECT_EQ(touches, (std::vector<std::string>{"swipeLeft:1"}));
}

TEST_F(Table, RowsMayBeDeletedFromTheirOwnTouchCallback) {
    build(5);
    // Deletes the row whose event is still being delivered, so the table must not rely on that row
    // after the callback returns.
    extraTouch = [this](const TableRowTouchEvent& e) { e.table.deleteRow(e.index); };
    stage.tapContent(50, rowY(1));
    EXPECT_EQ(table->numRows(), 4);
    EXPECT_EQ(table->rowParams(1)["name"], "row2");
    // Lets the table lay out the remaining rows, so the next tap finds them at their new places.
    runtime.step();
    stage.tapContent(50, rowY(1));  // the old row 2 moved up into place
    EXPECT_EQ(touches.back(), "tap:1");
    EXPECT_EQ(table->rowParams(1)["name"], "row3");

    extraTouch = [](const TableRowTouchEvent& e) { e.table.deleteAllRows(); };
    stage.tapContent(50, rowY(0));
    EXPECT_EQ(table->numRows(), 0);
    EXPECT_EQ(table->rowGroup(0), nullptr);
    stage.tapContent(50, rowY(0));  // nothing left to touch
    // Two taps on row 1 and one on row 0; the tap on the empty table adds nothing.
    EXPECT_EQ(touches.size(), 3u);
}

TEST_F(Table, ReloadRendersTheNearRowsAgain) {
    build(3);
    rendered.clear();
    table->reloadData();
    // Lays out at once, without waiting for a runtime step. All three rows fit in the window, and
    // each is rendered exactly once.
    table->layoutNow();
    EXPECT_EQ(rendered, (std::vector<int>{0, 1, 2}));
}

TEST_F(Table, ARemovedTableIgnoresItsPendingPress) {
    build(3);
    touch(0, TouchPhase::Began, 50, rowY(0));
    table->removeSelf();
    table = nullptr;
    // Well past the 150 ms that is enough for a press elsewhere, so a press left pending by the
    // removed table would have fired by now.
    advance(300);
    touch(0, TouchPhase::Ended, 50, rowY(0));
    EXPECT_TRUE(touches.empty());
}

TEST_F(Table, AnEasedScrollStandsStillWhileTheAppIsSuspended) {
    build(100);
    // Row 10 starts at 10 * 40, so the scroll ends at -400 after 400 ms.
    table->scrollToIndex(10, 400);
    advance(100);
    const double before = table->contentOffset();
    EXPECT_LT(before, 0);
    runtime.suspend();
    advance(5000);
    runtime.resume();
    // Only about 116 of the 400 ms have counted so far; had the 5000 ms of suspension counted too,
    // the scroll would already be finished.
    advance(16);
    EXPECT_GT(table->contentOffset(), -400);  // still on its way, not at once at the end
    EXPECT_TRUE(table->isScrolling());
    advance(400);
    EXPECT_DOUBLE_EQ(table->contentOffset(), -400);
}

TEST_F(Widgets, AScrollViewScrollsItsContentAlongItsFreeAxisOnly) {
    ScrollViewOptions o;
    o.width = 320;
    o.height = 200;
    o.scrollHeight = 1000;
    o.horizontalScrollDisabled = true;
    auto& sv = stage.root().add<ScrollView>(runtime, o);
    // At 500 wide the content exceeds the 320 view, so it is the disabled axis that keeps contentX
    // at 0 during the diagonal drag.
    auto& item = sv.content().add<Rect>(500, 1000);
    item.setAnchor(0, 0);
    touch(0, TouchPhase::Began, 200, 150);
    touch(0, TouchPhase::Moved, 100, 50);
    advance(300);
    touch(0, TouchPhase::Ended, 100, 50);
    EXPECT_DOUBLE_EQ(sv.contentY(), -100);
    EXPECT_DOUBLE_EQ(sv.contentX(), 0);
    sv.scrollTo(ScrollView::Edge::Bottom, 0);
    // The bottom edge is the scroll height less the view height: 1000 - 200 = 800.
    EXPECT_DOUBLE_EQ(sv.contentY(), -800);
    sv.scrollToPosition(0, -300, 200);
    advance(300);
    EXPECT_DOUBLE_EQ(sv.contentY(), -300);
    double x = 0, y = 0;
    // Converts the item's own top-left corner in place; the result shows that the scroll really
    // moves the child and not just the reported position.
    item.localToContent(x, y);
    EXPECT_DOUBLE_EQ(y, -300);
}

TEST_F(Widgets, ATabBarSelectsTheTouchedTabAndCallsBothListeners) {
    std::vector<std::string> log;
    TabBarOptions o;
    o.top = 428;
    for (const char* id : {"one", "two", "three"}) {
        TabButtonOptions t;
        t.id = id;
        t.label = id;
        t.selected = std::string(id) == "one";
        // The id is captured by value because the loop variable changes, and it points at a string
        // literal, so it outlives the loop.
        t.onPress = [&log, id](const TabBarEvent&) { log.push_back(std::string("tab:") + id); };
        o.buttons.push_back(t);
    }
    o.onPress = [&](const TabBarEvent& e) { log.push_back("bar:" + std::to_string(e.index)); };
    auto& bar = stage.root().add<TabBar>(texts, stage.directories(), o);
    EXPECT_EQ(bar.selectedIndex(), 0);
    // Three equal tabs across 320 put the centre of the third at five sixths, about 267.
    stage.tapContent(320 * 5 / 6.0, 450);
    EXPECT_EQ(bar.selectedIndex(), 2);
    // The tab's own listener runs before the bar's.
    EXPECT_EQ(log, (std::vector<std::string>{"tab:three", "bar:2"}));
    bar.setSelected(1);
    EXPECT_EQ(bar.selectedIndex(), 1);
    EXPECT_EQ(log.size(), 2u);  // quietly
}

}  // namespace
