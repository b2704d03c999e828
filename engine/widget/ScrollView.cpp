/*
 * Scrolls a content group inside a fixed-size container by feeding touches and scroll requests to
 * a scroller, whose change callback moves the content. The scrollable range is recomputed before
 * each touch-down or programmatic scroll, so content added or resized in between is taken into
 * account.
 */
#include "widget/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "display/Shapes.h"
#include "display/Stage.h"
#include "widget/Viewport.h"

namespace tessel {

namespace {
constexpr double kDragSlop = 5;
}

// The base class reads the size before options is moved into options_, as bases are initialised
// first.
ScrollView::ScrollView(Runtime& runtime, ScrollViewOptions options)
    : Container(options.width, options.height), options_(std::move(options)), scroller_(runtime) {
    content_ = setUpViewport(*this, options_);
    scroller_.setLocks(options_.horizontalScrollDisabled, options_.verticalScrollDisabled);
    scroller_.onChange = [this] { placeContent(); };
    placeContent();
    addTouchListener([this](const TouchEvent& e) { return onTouch(e); });
}

void ScrollView::setScrollWidth(double w) {
    options_.scrollWidth = w;
    updateRange();
}

void ScrollView::setScrollHeight(double h) {
    options_.scrollHeight = h;
    updateRange();
}

// An explicit scroll size above 0 wins over the measured content. Offsets run from 0 down to view
// minus content: a 300 wide view with 500 of content and paddings of 10 and 10 gives 300 - 520 =
// -220.
void ScrollView::updateRange() {
    Bounds b = content_->localBounds();
    double w = options_.scrollWidth > 0 ? options_.scrollWidth : std::max(0.0, b.xMax);
    double h = options_.scrollHeight > 0 ? options_.scrollHeight : std::max(0.0, b.yMax);
    w += options_.leftPadding + options_.rightPadding;
    h += options_.topPadding + options_.bottomPadding;
    scroller_.setRange(options_.width - w, options_.height - h);
}

void ScrollView::placeContent() {
    content_->setPosition(options_.leftPadding + scroller_.x(), options_.topPadding + scroller_.y());
}

void ScrollView::scrollTo(Edge edge, double timeMs) {
    updateRange();
    constexpr double kFar = -1e12;  // clamped to the range's end
    switch (edge) {
        case Edge::Top: scroller_.scrollTo(scroller_.x(), 0, timeMs); break;
        case Edge::Bottom: scroller_.scrollTo(scroller_.x(), kFar, timeMs); break;
        case Edge::Left: scroller_.scrollTo(0, scroller_.y(), timeMs); break;
        case Edge::Right: scroller_.scrollTo(kFar, scroller_.y(), timeMs); break;
    }
}

void ScrollView::scrollToPosition(double x, double y, double timeMs) {
    updateRange();
    scroller_.scrollTo(x, y, timeMs);
}

void ScrollView::takeFocus(const TouchEvent& e) {
    if (Stage* s = stage()) s->setFocus(this, e.id);
    updateRange();
    // Dragging starts at once, so the next move scrolls without having to pass the slop distance.
    dragging_ = true;
    scroller_.begin(e.x, e.y);
}

bool ScrollView::onTouch(const TouchEvent& e) {
    switch (e.phase) {
        case TouchPhase::Began:
            if (Stage* s = stage()) s->setFocus(this, e.id);
            updateRange();
            dragging_ = false;
            scroller_.begin(e.x, e.y);
            break;
        case TouchPhase::Moved:
            // Movement of 3 across and 4 down is exactly 5 and does not yet drag. Once begun,
            // dragging lasts until the touch ends, even if the finger returns to its start.
            if (!dragging_ && std::hypot(e.x - e.xStart, e.y - e.yStart) > kDragSlop) dragging_ = true;
            if (dragging_) scroller_.drag(e.x, e.y);
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (Stage* s = stage()) s->clearFocus(e.id);
            scroller_.release();
            dragging_ = false;
            break;
    }
    // The listener runs last, after focus and scroller are updated, and hears moves below the slop
    // too.
    if (options_.listener) options_.listener(e);
    return true;
}

}  // namespace tessel
