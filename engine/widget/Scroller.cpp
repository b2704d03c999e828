/*
 * Turns finger positions into a scroll offset and keeps that offset moving after the finger lifts.
 * begin, drag and release feed one mode, and the frame listener then advances momentum or an eased
 * animation until the mode is Idle again. Offset changes go through set, which calls onChange just
 * when a value differs. The limits come from setRange, so the owner has to call it again when its
 * content size changes.
 */
#include "widget/Scroller.h"

#include <cmath>

#include "core/Easing.h"

namespace tessel {

namespace {
constexpr double kFriction = 0.95;        // velocity kept per 60 Hz frame of momentum
constexpr double kStopSpeed = 0.02;       // units per ms below which momentum ends
constexpr double kSpringMs = 300;         // back into range after an overscroll
constexpr double kSampleMaxAgeMs = 100;   // a finger resting this long before lifting throws nothing

// Halves the part of v that lies outside [min, 0]: with min -200, 40 becomes 20 and -260 becomes
// -230.
double stretch(double v, double min) {
    if (v > 0) return v / 2;
    if (v < min) return min + (v - min) / 2;
    return v;
}
}  // namespace

Scroller::Scroller(Runtime& runtime) : rt_(runtime) {
    frameId_ = rt_.onFrame([this](double dt) { frame(dt); });
}

Scroller::~Scroller() { rt_.removeFrameListener(frameId_); }

void Scroller::setRange(double minX, double minY) {
    minX_ = std::min(0.0, minX);
    minY_ = std::min(0.0, minY);
    // A moving offset is left alone, so a new range does not pull the content from under a finger.
    if (mode_ == Mode::Idle) set(clampTo(x_, minX_), clampTo(y_, minY_));
}

void Scroller::set(double x, double y) {
    if (x == x_ && y == y_) return;
    x_ = x;
    y_ = y;
    if (onChange) onChange();
}

void Scroller::begin(double fx, double fy) {
    mode_ = Mode::Dragging;
    fingerX0_ = lastFx_ = fx;
    fingerY0_ = lastFy_ = fy;
    startX_ = x_;
    startY_ = y_;
    lastMs_ = rt_.appTimeMs();
    vx_ = vy_ = 0;
}

void Scroller::drag(double fx, double fy) {
    if (mode_ != Mode::Dragging) begin(fx, fy);
    double now = rt_.appTimeMs();
    // Two samples at the same clock time would divide by zero, so the earlier velocity stands.
    if (now > lastMs_) {
        vx_ = (fx - lastFx_) / (now - lastMs_);
        vy_ = (fy - lastFy_) / (now - lastMs_);
    }
    lastFx_ = fx;
    lastFy_ = fy;
    lastMs_ = now;
    // Measured from the start of the drag, not from the last step, so the halving does not pile up
    // with each move.
    double nx = lockX_ ? x_ : stretch(startX_ + fx - fingerX0_, minX_);
    double ny = lockY_ ? y_ : stretch(startY_ + fy - fingerY0_, minY_);
    set(nx, ny);
}

void Scroller::release() {
    if (mode_ != Mode::Dragging) return;
    if (rt_.appTimeMs() - lastMs_ > kSampleMaxAgeMs) vx_ = vy_ = 0;
    if (lockX_) vx_ = 0;
    if (lockY_) vy_ = 0;
    mode_ = Mode::Momentum;
    if (std::hypot(vx_, vy_) < kStopSpeed) springBackOrStop();
}

void Scroller::springBackOrStop() {
    double cx = clampTo(x_, minX_), cy = clampTo(y_, minY_);
    if (cx == x_ && cy == y_) {
        mode_ = Mode::Idle;
        return;
    }
    scrollTo(cx, cy, kSpringMs);
}

void Scroller::scrollTo(double x, double y, double timeMs) {
    x = clampTo(x, minX_);
    y = clampTo(y, minY_);
    if (timeMs <= 0) {
        mode_ = Mode::Idle;
        set(x, y);
        return;
    }
    mode_ = Mode::Animating;
    fromX_ = x_;
    fromY_ = y_;
    toX_ = x;
    toY_ = y;
    animStartMs_ = rt_.appTimeMs();
    animMs_ = timeMs;
}

void Scroller::stop() {
    if (mode_ != Mode::Dragging) mode_ = Mode::Idle;
}

void Scroller::frame(double dtMs) {
    if (mode_ == Mode::Momentum) {
        double nx = x_ + vx_ * dtMs, ny = y_ + vy_ * dtMs;
        // Scaling by elapsed time makes the decay independent of the frame rate: a frame twice as
        // long keeps 0.95 squared, about 0.90.
        double keep = std::pow(kFriction, dtMs / Runtime::kFrameMs);
        vx_ *= keep;
        vy_ *= keep;
        bool out = nx > 0 || ny > 0 || nx < minX_ || ny < minY_;
        set(nx, ny);
        if (out || std::hypot(vx_, vy_) < kStopSpeed) springBackOrStop();
    } else if (mode_ == Mode::Animating) {
        double t = std::min(1.0, (rt_.appTimeMs() - animStartMs_) / animMs_);
        double k = easing::outQuad(t);
        set(fromX_ + (toX_ - fromX_) * k, fromY_ + (toY_ - fromY_) * k);
        if (t >= 1) mode_ = Mode::Idle;
    }
}

}  // namespace tessel
