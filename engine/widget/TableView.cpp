/*
 * Keeps a list of rows with running top positions, and builds display groups just for the rows
 * near the window. Changes to the row list set needsLayout_, and the frame listener then runs
 * layoutNow; scrolling reaches layoutNow directly through the scroller's onChange. Touches enter
 * at onTouch, which decides between press, tap, swipe and scroll, passes scrolling to scroller_
 * and reports row events through firePhase. pressIndex_ ties the two sides together: it names the
 * touched row, so deletions must shift it and layout must not discard that row's view.
 */
#include "widget/TableView.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "display/Stage.h"
#include "widget/Viewport.h"

namespace tessel {

namespace {
constexpr double kPressDelayMs = 100;  // a finger held this long on a row presses it
constexpr double kDragSlop = 10;       // movement that turns a touch into a scroll or swipe
constexpr double kSwipeDistance = 40;
}  // namespace

// The base class is initialised first, so it reads width and height before options is moved from.
TableView::TableView(Runtime& runtime, TableViewOptions options)
    : Container(options.width, options.height), rt_(runtime), options_(std::move(options)), scroller_(runtime) {
    content_ = setUpViewport(*this, options_);
    // The list never scrolls sideways; isLocked also holds the vertical axis against the finger,
    // while scrollToY still works.
    scroller_.setLocks(true, options_.isLocked);
    // Laying out within the same step brings in rows as the content moves, without waiting for the
    // next frame.
    scroller_.onChange = [this] {
        placeContent();
        layoutNow();
    };
    placeContent();
    addTouchListener([this](const TouchEvent& e) { return onTouch(e); });
    frameId_ = rt_.onFrame([this](double) {
        if (needsLayout_) layoutNow();
    });
}

TableView::~TableView() { rt_.removeFrameListener(frameId_); }

int TableView::insertRow(TableRowOptions row) {
    Row r;
    r.options = std::move(row);
    r.top = rows_.empty() ? 0 : rows_.back().top + rows_.back().options.height;
    rows_.push_back(std::move(r));
    // layoutNow compares this counter around onRowRender to notice that its row indexes and
    // references may be stale.
    ++generation_;
    updateRange();
    needsLayout_ = true;
    return numRows() - 1;
}

void TableView::deleteRow(int index) {
    if (index < 0 || index >= numRows()) return;
    auto it = rows_.begin() + index;
    if (it->view) it->view->removeSelf();
    // The followed touch must stay with its row: with row 3 pressed, deleting row 1 makes it row
    // 2, and deleting row 3 itself leaves no pressed row.
    if (pressIndex_ == index) pressIndex_ = -1;
    else if (pressIndex_ > index) --pressIndex_;
    rows_.erase(it);
    ++generation_;
    // All tops are rebuilt from zero, and views that exist move along with them, since rowAt
    // relies on the tops being in ascending order.
    double top = 0;
    for (auto& r : rows_) {
        r.top = top;
        top += r.options.height;
        if (r.view) r.view->setY(r.top);
    }
    updateRange();
    needsLayout_ = true;
}

void TableView::deleteAllRows() {
    // Runs while the rows still exist, so that a Cancelled event can carry the row's params.
    cancelPress();
    pressIndex_ = -1;
    for (auto& r : rows_)
        if (r.view) r.view->removeSelf();
    rows_.clear();
    ++generation_;
    scroller_.setRange(0, 0);
    scroller_.scrollTo(0, 0, 0);
}

void TableView::reloadData() {
    for (auto& r : rows_) {
        if (r.view) r.view->removeSelf();
        r.view.reset();
    }
    ++generation_;
    needsLayout_ = true;
}

// A bad index throws std::out_of_range here, unlike rowGroup, which returns null.
const nlohmann::json& TableView::rowParams(int index) const { return rows_.at(static_cast<std::size_t>(index)).options.params; }

Group* TableView::rowGroup(int index) const {
    if (index < 0 || index >= numRows()) return nullptr;
    return rows_[static_cast<std::size_t>(index)].view.get();
}

double TableView::contentHeight() const {
    double rowsHeight = rows_.empty() ? 0 : rows_.back().top + rows_.back().options.height;
    return options_.topPadding + rowsHeight + options_.bottomPadding;
}

// A 480 high table with 800 of content gets a minimum of -320; content shorter than the table
// gives a positive value, which setRange turns into 0, so nothing scrolls.
void TableView::updateRange() { scroller_.setRange(0, options_.height - contentHeight()); }

void TableView::placeContent() { content_->setY(options_.topPadding + scroller_.y()); }

void TableView::scrollToY(double y, double timeMs) { scroller_.scrollTo(0, y, timeMs); }

void TableView::scrollToIndex(int index, double timeMs) {
    if (index < 0 || index >= numRows()) return;
    // The row comes to rest topPadding below the table's upper edge, because placeContent adds the
    // padding; rows near the end stop earlier, at the scroller's limit.
    scroller_.scrollTo(0, -rows_[static_cast<std::size_t>(index)].top, timeMs);
}

void TableView::layoutNow() {
    needsLayout_ = false;
    // Keep rows within one window's height above and below the visible part.
    double viewTop = -(options_.topPadding + scroller_.y());
    // At height 480, no padding and offset -1000, viewTop is 1000 and rows touching 520 to 1960
    // are kept.
    double from = viewTop - options_.height, to = viewTop + 2 * options_.height;
    for (int i = 0; i < numRows(); ++i) {
        auto& r = rows_[static_cast<std::size_t>(i)];
        bool near = r.top + r.options.height >= from && r.top <= to;
        if (near && !r.view) {
            auto before = generation_;
            render(i);
            if (generation_ != before) {
                needsLayout_ = true;  // the callback changed the rows: finish on the next frame
                return;
            }
        } else if (!near && r.view && i != pressIndex_) {
            r.view->removeSelf();
            r.view.reset();
        }
    }
}

void TableView::render(int index) {
    auto& r = rows_[static_cast<std::size_t>(index)];
    auto view = std::make_shared<Group>();
    view->setPosition(0, r.top);
    auto& bg = view->add<Rect>(options_.width, r.options.height);
    bg.setAnchor(0, 0);
    bg.setFill(r.options.rowColorDefault);
    r.background = bg.weak<Rect>();
    if (!options_.noLines) {
        auto& line = view->add<Rect>(options_.width, 1);
        line.setAnchor(0, 1);
        line.setPosition(0, r.options.height);
        line.setFill(r.options.lineColor);
    }
    content_->insert(view);
    // Stored before the callback runs, so rowGroup already finds the row; r must not be used after
    // the callback, which may reallocate rows_.
    r.view = view;
    if (options_.onRowRender) {
        // Copies: the callback may change the rows.
        auto params = r.options.params;
        double h = r.options.height;
        TableRowRenderEvent ev{*this, *view, index, params, options_.width, h};
        options_.onRowRender(ev);
    }
}

int TableView::rowAt(double contentX, double contentY) const {
    double lx = contentX, ly = contentY;
    content_->contentToLocal(lx, ly);
    if (lx < 0 || lx > options_.width) return -1;
    // Finds the first row starting below ly and steps back one: with rows 40 high, ly 90 finds row
    // 3 (top 120) and yields row 2. A point above the first row, or an empty list, ends at begin
    // and gives -1.
    auto it = std::upper_bound(rows_.begin(), rows_.end(), ly, [](double y, const Row& r) { return y < r.top; });
    if (it == rows_.begin()) return -1;
    --it;
    if (ly > it->top + it->options.height) return -1;
    return static_cast<int>(it - rows_.begin());
}

void TableView::highlight(int index, bool over) {
    if (index < 0 || index >= numRows()) return;
    auto& r = rows_[static_cast<std::size_t>(index)];
    // The weak pointer is empty when the row has no view, and then there is nothing to recolour.
    if (auto bg = r.background.lock()) bg->setFill(over ? r.options.rowColorOver : r.options.rowColorDefault);
}

void TableView::firePhase(TableRowTouchEvent::Phase phase, int index, double x, double y) {
    if (!options_.onRowTouch || index < 0 || index >= numRows()) return;
    auto params = rows_[static_cast<std::size_t>(index)].options.params;  // the callback may delete the row
    auto keep = weak_from_this().lock();
    TableRowTouchEvent ev{*this, phase, index, params, rows_[static_cast<std::size_t>(index)].view.get(), x, y};
    options_.onRowTouch(ev);
}

void TableView::cancelPress() {
    pressTimer_.cancel();
    if (pressIndex_ >= 0 && pressFired_) {
        highlight(pressIndex_, false);
        int i = pressIndex_;
        // Cleared before the callback, so rows deleted there find no press to adjust. A press that
        // never fired is dropped without an event.
        pressIndex_ = -1;
        firePhase(TableRowTouchEvent::Phase::Cancelled, i, 0, 0);
    }
    pressIndex_ = -1;
}

void TableView::takeFocus(const TouchEvent& e) {
    if (Stage* s = stage()) s->setFocus(this, e.id);
    cancelPress();
    horizontal_ = false;
    dragging_ = !options_.isLocked;
    // The drag restarts at the finger's present position, so the content does not jump by the
    // distance moved before the handover.
    scroller_.begin(e.x, e.y);
}

bool TableView::onTouch(const TouchEvent& e) {
    using Phase = TableRowTouchEvent::Phase;
    switch (e.phase) {
        case TouchPhase::Began: {
            if (Stage* s = stage()) s->setFocus(this, e.id);
            scroller_.begin(e.x, e.y);
            dragging_ = horizontal_ = pressFired_ = false;
            pressTimer_.cancel();
            pressIndex_ = rowAt(e.x, e.y);
            if (pressIndex_ >= 0) {
                double x = e.x, y = e.y;
                // The hold becomes a press only if the finger has neither left for a scroll or
                // swipe nor lost its row meanwhile.
                pressTimer_ = rt_.after(kPressDelayMs, [this, x, y](const TimerEvent&) {
                    if (pressIndex_ < 0 || dragging_ || horizontal_) return;
                    pressFired_ = true;
                    highlight(pressIndex_, true);
                    firePhase(Phase::Press, pressIndex_, x, y);
                }, &lifetime());
            }
            return true;
        }
        case TouchPhase::Moved: {
            double dx = e.x - e.xStart, dy = e.y - e.yStart;
            if (!dragging_ && !horizontal_) {
                // The larger direction wins and a tie goes to scrolling: a move of (5, 12)
                // scrolls, while (12, 11) counts as horizontal.
                if (std::abs(dy) > kDragSlop && std::abs(dy) >= std::abs(dx)) {
                    dragging_ = !options_.isLocked;
                    cancelPress();
                    if (!dragging_) horizontal_ = true;  // a locked table only swipes
                } else if (std::abs(dx) > kDragSlop) {
                    horizontal_ = true;
                    int i = pressIndex_;
                    cancelPress();
                    pressIndex_ = i;  // remembered for the swipe
                }
            }
            if (dragging_) scroller_.drag(e.x, e.y);
            return true;
        }
        case TouchPhase::Ended: {
            if (Stage* s = stage()) s->clearFocus(e.id);
            pressTimer_.cancel();
            if (dragging_) {
                scroller_.release();
            } else if (horizontal_) {
                double dx = e.x - e.xStart;
                int i = pressIndex_;
                pressIndex_ = -1;
                if (std::abs(dx) >= kSwipeDistance) firePhase(dx < 0 ? Phase::SwipeLeft : Phase::SwipeRight, i, e.x, e.y);
                scroller_.release();
            } else {
                // With no drag samples the velocity is zero, so this returns the scroller to Idle,
                // or springs it back if the touch caught it out of range.
                scroller_.release();
                int i = pressIndex_;
                bool pressed = pressFired_;
                pressIndex_ = -1;
                pressFired_ = false;
                // Lifting counts only on the row where the touch began. Under 100 ms that gives
                // Tap alone; after a fired press it gives Release.
                if (i >= 0 && i == rowAt(e.x, e.y)) {
                    highlight(i, false);
                    firePhase(pressed ? Phase::Release : Phase::Tap, i, e.x, e.y);
                } else if (i >= 0) {
                    highlight(i, false);
                    if (pressed) firePhase(Phase::Cancelled, i, e.x, e.y);
                }
            }
            dragging_ = horizontal_ = false;
            return true;
        }
        case TouchPhase::Cancelled: {
            if (Stage* s = stage()) s->clearFocus(e.id);
            cancelPress();
            scroller_.release();
            dragging_ = horizontal_ = false;
            return true;
        }
    }
    return true;
}

}  // namespace tessel
