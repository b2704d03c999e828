/*
 * Turns raw touches into touch and tap events for the objects of the display tree. A screen touch
 * is converted to content units, matched to its finger's track, and sent to the object holding the
 * focus or else to the listeners under the point, topmost first, until one handles it. When the
 * finger lifts, the track and focus are dropped and a short, nearly still touch becomes a tap,
 * with its own search of the tree. Listeners can change the tree, so hits are held by shared
 * pointers and checked again before each dispatch.
 */
#include "display/Stage.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/Runtime.h"
#include "display/Image.h"

namespace tessel {

namespace {
// A touch that ends within this distance (content units) and time of where it began is a tap.
constexpr double kTapSlop = 10;
constexpr double kTapMaxMs = 1000;
// Two taps this close in time and place make a double tap.
constexpr double kDoubleTapMs = 350;

using Filter = bool (*)(const DisplayObject&);
using Hits = std::vector<std::shared_ptr<DisplayObject>>;

// The hit-testable flag lets an object that is hidden or fully transparent still take touches. A
// group that fails this test hides its whole subtree from the search.
bool isTouchable(const DisplayObject& o) { return (o.isVisible() && o.alpha() > 0) || o.isHitTestable(); }

// Collects, topmost first, every object under the content point that passes `want`; children come
// before their group. Returns whether anything of `o` lies under the point.
bool collect(const std::shared_ptr<DisplayObject>& o, double x, double y, Filter want, Hits& out) {
    if (!isTouchable(*o)) return false;
    double lx = x, ly = y;
    o->contentToLocal(lx, ly);
    bool under = false;
    auto k = o->kind();
    if (k == DisplayObject::Kind::Group || k == DisplayObject::Kind::Container) {
        if (k == DisplayObject::Kind::Container) {
            if (!o->localBounds().contains(lx, ly)) return false;  // clipped away
            // A container counts as hit anywhere inside its box, even between its children,
            // whereas a plain group is hit only where a child is.
            under = true;
        }
        auto children = static_cast<Group&>(*o).children();  // copy: a listener may reshape the tree later
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (collect(*it, x, y, want, out)) under = true;
    } else {
        under = o->localBounds().contains(lx, ly);
    }
    // `want` decides only who is listed, not what is under the point, so a group with a listener
    // is hit through children that have none.
    if (under && want(*o)) out.push_back(o);
    return under;
}

bool wantsTouch(const DisplayObject& o) { return o.hasTouchListeners(); }
bool wantsTap(const DisplayObject& o) { return o.hasTapListeners(); }
bool wantsAny(const DisplayObject& o) { return o.hasTouchListeners() || o.hasTapListeners() || o.isHitTestable(); }

// A hidden group ends the search of its branch, so sprites playing inside it do not count.
bool anyPlaying(const DisplayObject& o) {
    if (!o.isVisible()) return false;
    if (o.kind() == DisplayObject::Kind::Sprite) return static_cast<const Sprite&>(o).isPlaying();
    if (o.kind() == DisplayObject::Kind::Group || o.kind() == DisplayObject::Kind::Container) {
        for (auto& c : static_cast<const Group&>(o).children())
            if (anyPlaying(*c)) return true;
    }
    return false;
}
}  // namespace

// For 320 x 480 units on 640 x 1136 pixels the fits are 2 and about 2.37, so the scale is 2 and
// offsetY is (1136 - 960) / 2 = 88. An empty area gives 1 to avoid dividing by zero.
double ContentArea::scale() const {
    if (width <= 0 || height <= 0) return 1;
    return std::min(pixelWidth / width, pixelHeight / height);
}
double ContentArea::offsetX() const { return (pixelWidth - width * scale()) / 2; }
double ContentArea::offsetY() const { return (pixelHeight - height * scale()) / 2; }

struct Stage::TouchTrack {
    double xStart = 0, yStart = 0, startMs = 0;
};

Stage::Stage(Runtime& runtime, ContentArea area, Directories dirs)
    : runtime_(runtime), area_(area), dirs_(std::move(dirs)), root_(std::make_shared<Group>()), transitions_(runtime) {
    root_->ownerStage = this;
}

// The root is shared and may outlive the stage, so its raw back pointer is cleared.
Stage::~Stage() { root_->ownerStage = nullptr; }

void Stage::touch(const RawTouch& t) {
    // Undoes the letterbox: with scale 2 and offsetY 88, pixel row 288 is content y 100.
    double s = area_.scale();
    touchContent(t.id, t.phase, (t.px - area_.offsetX()) / s, (t.py - area_.offsetY()) / s);
}

void Stage::touchContent(int id, TouchPhase phase, double x, double y) {
    // Without multitouch only the first finger down is followed.
    if (!multitouch_ && !tracks_.empty() && !tracks_.count(id)) return;
    auto it = tracks_.find(id);
    if (phase == TouchPhase::Began) {
        // A second Began for the same finger restarts its track with a new place and time.
        if (it != tracks_.end()) tracks_.erase(it);
        auto track = std::make_unique<TouchTrack>();
        *track = {x, y, runtime_.nowMs()};
        it = tracks_.emplace(id, std::move(track)).first;
    } else if (it == tracks_.end()) {
        return;  // a finger we never saw go down
    }
    TouchEvent ev;
    ev.phase = phase;
    ev.x = x;
    ev.y = y;
    ev.xStart = it->second->xStart;
    ev.yStart = it->second->yStart;
    ev.id = id;
    ev.timeMs = runtime_.nowMs();
    // Copied out because listeners may call back into the stage, and the track is erased before
    // the tap test.
    double startMs = it->second->startMs;

    runtime_.runGuarded("touch", [&] {
        if (DisplayObject* f = focus(id)) {
            f->dispatchTouch(ev);  // the focused object gets every phase, wherever the finger is
            return;
        }
        Hits hits;
        collect(root_, x, y, wantsTouch, hits);
        for (auto& h : hits) {
            if (h->stage() != this) continue;  // removed by an earlier listener
            if (h->dispatchTouch(ev)) break;
        }
    });

    if (phase != TouchPhase::Ended && phase != TouchPhase::Cancelled) return;
    tracks_.erase(id);
    // Released only after the final phase was dispatched, so the focused object still receives it.
    clearFocus(id);
    // Only the end points are compared, not the path between them. A touch from (100, 100) to
    // (106, 108) is exactly 10 away and still a tap.
    if (phase == TouchPhase::Ended && std::hypot(x - ev.xStart, y - ev.yStart) <= kTapSlop &&
        ev.timeMs - startMs <= kTapMaxMs) {
        // Compared with the previous tap, not the first of the series: taps in one place at 1000,
        // 1300 and 1600 ms count 1, 2, 3.
        bool repeat = ev.timeMs - lastTapMs_ <= kDoubleTapMs && std::hypot(x - lastTapX_, y - lastTapY_) <= kTapSlop;
        tapCount_ = repeat ? tapCount_ + 1 : 1;
        lastTapMs_ = ev.timeMs;
        lastTapX_ = x;
        lastTapY_ = y;
        TapEvent tap{x, y, tapCount_, nullptr};
        runtime_.runGuarded("tap", [&] {
            Hits hits;
            collect(root_, x, y, wantsTap, hits);
            for (auto& h : hits) {
                if (h->stage() != this) continue;
                if (h->dispatchTap(tap)) break;
            }
        });
    }
}

void Stage::tapContent(double x, double y) {
    // Picks an id that no tracked finger uses, so a touch in progress keeps its track.
    int id = 0;
    while (tracks_.count(id)) ++id;
    touchContent(id, TouchPhase::Began, x, y);
    touchContent(id, TouchPhase::Ended, x, y);
}

void Stage::setFocus(DisplayObject* obj, int touchId) {
    if (!obj) {
        clearFocus(touchId);
        return;
    }
    // Without multitouch every id shares slot 0. The weak pointer means that focus does not keep
    // an object alive.
    focus_[multitouch_ ? touchId : 0] = obj->weak_from_this();
}

void Stage::clearFocus(int touchId) { focus_.erase(multitouch_ ? touchId : 0); }

DisplayObject* Stage::focus(int touchId) const {
    auto it = focus_.find(multitouch_ ? touchId : 0);
    if (it == focus_.end()) return nullptr;
    auto obj = it->second.lock();
    // An object taken off the stage never receives another touch.
    if (!obj || obj->stage() != this) return nullptr;
    return obj.get();
}

DisplayObject* Stage::hitTest(double x, double y) const {
    Hits hits;
    collect(root_, x, y, wantsAny, hits);
    // Hits are listed topmost first, so the front one is the answer. The caller gets no ownership.
    return hits.empty() ? nullptr : hits.front().get();
}

void Stage::markDirty() { runtime_.requestRedraw(); }

bool Stage::isAnimating() const { return !runtime_.isSuspended() && anyPlaying(*root_); }

}  // namespace tessel
