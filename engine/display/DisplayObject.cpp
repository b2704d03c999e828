/*
 * Keeps an object's placement, look and listeners, and converts points between its own coordinates
 * and the stage's. Transforms and bounds are worked out afresh on each call by walking the parent
 * chain, so a moved ancestor needs no update in its descendants. Changes to placement, look or
 * mask go through invalidate, which passes the news up to the root and its stage. Touches and taps
 * have separate listener lists, and dispatch in either ends at the first listener that answers
 * true.
 */
#include "display/DisplayObject.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "display/Group.h"
#include "display/Stage.h"

namespace tessel {

namespace {
// Tap listener ids carry this bit so one removeListener serves both lists.
constexpr ListenerId kTapBit = ListenerId{1} << 63;

DisplayObject::Affine multiply(const DisplayObject::Affine& a, const DisplayObject::Affine& b) {
    // a after b
    return {a.xx * b.xx + a.xy * b.yx, a.yx * b.xx + a.yy * b.yx,
            a.xx * b.xy + a.xy * b.yy, a.yx * b.xy + a.yy * b.yy,
            a.xx * b.x0 + a.xy * b.y0 + a.x0, a.yx * b.x0 + a.yy * b.y0 + a.y0};
}
}  // namespace

DisplayObject::~DisplayObject() = default;

void DisplayObject::setX(double v) {
    if (x_ == v) return;
    x_ = v;
    invalidate();
}
void DisplayObject::setY(double v) {
    if (y_ == v) return;
    y_ = v;
    invalidate();
}
void DisplayObject::setPosition(double x, double y) {
    x_ = x;
    y_ = y;
    invalidate();
}
void DisplayObject::setAnchor(double ax, double ay) {
    anchorX_ = ax;
    anchorY_ = ay;
    invalidate();
}
void DisplayObject::setScale(double sx, double sy) {
    xScale_ = sx;
    yScale_ = sy;
    invalidate();
}
void DisplayObject::setRotation(double degrees) {
    rotation_ = degrees;
    invalidate();
}
void DisplayObject::setAlpha(double a) {
    // Clamped before the comparison, so asking for 1.5 on an opaque object counts as no change.
    a = std::clamp(a, 0.0, 1.0);
    if (alpha_ == a) return;
    alpha_ = a;
    invalidate();
}
void DisplayObject::setVisible(bool v) {
    if (visible_ == v) return;
    visible_ = v;
    invalidate();
}

void DisplayObject::setSize(double, double) {}

Bounds DisplayObject::localBounds() const {
    double w = width(), h = height();
    return {-anchorX_ * w, -anchorY_ * h, (1 - anchorX_) * w, (1 - anchorY_) * h};
}

// Scales first, then rotates, then moves. The anchor is absent because localBounds has already
// applied it. At 90 degrees with both scales 2, the point (1, 0) lands at (0, 2) plus the
// position.
DisplayObject::Affine DisplayObject::localTransform() const {
    double rad = rotation_ * std::numbers::pi / 180.0;
    double c = std::cos(rad), s = std::sin(rad);
    return {c * xScale_, s * xScale_, -s * yScale_, c * yScale_, x_, y_};
}

DisplayObject::Affine DisplayObject::contentTransform() const {
    Affine m = localTransform();
    // Each parent goes on the left, so the child's own transform acts first and the root's last.
    // Without a stage, the result is relative to whatever surrounds the topmost ancestor.
    for (const Group* p = parent_; p; p = p->parent_) m = multiply(p->localTransform(), m);
    return m;
}

void DisplayObject::localToContent(double& x, double& y) const {
    Affine m = contentTransform();
    double nx = m.xx * x + m.xy * y + m.x0;
    double ny = m.yx * x + m.yy * y + m.y0;
    x = nx;
    y = ny;
}

void DisplayObject::contentToLocal(double& x, double& y) const {
    Affine m = contentTransform();
    double det = m.xx * m.yy - m.xy * m.yx;
    if (det == 0) {
        // A zero scale collapses the object: no point lies inside it.
        x = y = std::numeric_limits<double>::infinity();
        return;
    }
    // Undoes the move, then applies the inverse matrix. With scales 2 and 4, no rotation and x0 =
    // 10, content x = 16 gives dx = 6, det = 8 and local x = 4 * 6 / 8 = 3.
    double dx = x - m.x0, dy = y - m.y0;
    x = (m.yy * dx - m.xy * dy) / det;
    y = (-m.yx * dx + m.xx * dy) / det;
}

Bounds DisplayObject::contentBounds() const {
    Bounds b = localBounds();
    // All four corners are needed, since rotation can make a different one the extreme on each
    // side: a 10x10 square turned 45 degrees spans about 14.14 both ways.
    double xs[4] = {b.xMin, b.xMax, b.xMax, b.xMin};
    double ys[4] = {b.yMin, b.yMin, b.yMax, b.yMax};
    Bounds out{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
               std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
    for (int i = 0; i < 4; ++i) {
        double px = xs[i], py = ys[i];
        localToContent(px, py);
        out.xMin = std::min(out.xMin, px);
        out.yMin = std::min(out.yMin, py);
        out.xMax = std::max(out.xMax, px);
        out.yMax = std::max(out.yMax, py);
    }
    return out;
}

Stage* DisplayObject::stage() const {
    const DisplayObject* o = this;
    while (o->parent_) o = o->parent_;
    // The root must be a group kind before the cast below; a lone shape without a parent has no
    // stage.
    if (o->kind() != Kind::Group && o->kind() != Kind::Container) return nullptr;
    return static_cast<const Group*>(o)->ownerStage;
}

void DisplayObject::removeSelf() {
    if (!parent_) return;
    // Keep this object alive until the call returns; it dies with its last owner afterwards.
    auto keep = weak_from_this().lock();
    parent_->remove(*this);
}

void DisplayObject::toFront() {
    if (parent_) parent_->moveToFront(*this);
}
void DisplayObject::toBack() {
    if (parent_) parent_->moveToBack(*this);
}

ListenerId DisplayObject::addTouchListener(TouchListener fn) { return touch_.connect(std::move(fn)); }
// Both lists number their listeners from 1, so the first touch and the first tap listener would
// share an id without the extra bit.
ListenerId DisplayObject::addTapListener(TapListener fn) { return tap_.connect(std::move(fn)) | kTapBit; }

void DisplayObject::removeListener(ListenerId listener) {
    if (listener & kTapBit)
        tap_.disconnect(listener & ~kTapBit);
    else
        touch_.disconnect(listener);
}

bool DisplayObject::dispatchTouch(const TouchEvent& e) {
    // Also keeps the listener list itself alive while emit is still walking it.
    auto keep = weak_from_this().lock();  // a listener may remove this object
    TouchEvent ev = e;
    ev.target = this;
    return touch_.emit(ev);
}

bool DisplayObject::dispatchTap(const TapEvent& e) {
    auto keep = weak_from_this().lock();
    TapEvent ev = e;
    ev.target = this;
    return tap_.emit(ev);
}

void DisplayObject::setMask(std::optional<Mask> m) {
    mask_ = std::move(m);
    invalidate();
}

void DisplayObject::setCachedAsLayer(bool on) {
    cachedAsLayer_ = on;
    invalidate();
}

// Every ancestor's revision rises too, so a cached picture of a group can tell that something
// inside it changed. For a shape in a group in the root, three counters go up and the stage is
// marked once.
void DisplayObject::invalidate() {
    ++revision_;
    for (DisplayObject* o = this; o; o = o->parent_) {
        if (!o->parent_) {
            if (auto* s = o->stage()) s->markDirty();
        } else {
            ++o->parent_->revision_;
        }
    }
}

}  // namespace tessel
