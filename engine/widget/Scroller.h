#pragma once
// Drag-to-scroll with momentum on the runtime's clock, shared by TableView and ScrollView.
// Offsets are content positions: 0 at the start, negative once scrolled down (or right); the
// range is [min, 0]. A finger dragging past an end stretches at half rate and springs back.
#include <functional>

#include "core/Runtime.h"

namespace tessel {

class Scroller {
public:
    explicit Scroller(Runtime& runtime);
    ~Scroller();
    Scroller(const Scroller&) = delete;
    Scroller& operator=(const Scroller&) = delete;

    void setRange(double minX, double minY);  // each <= 0; the offset is clamped into it
    void setLocks(bool lockX, bool lockY) { lockX_ = lockX, lockY_ = lockY; }

    void begin(double fx, double fy);  // finger down: stops any motion
    void drag(double fx, double fy);   // the content follows the finger
    void release();                    // finger up: momentum, or spring back into range
    void scrollTo(double x, double y, double timeMs);  // eased; 0 ms: at once
    void stop();

    double x() const { return x_; }
    double y() const { return y_; }
    bool isMoving() const { return mode_ != Mode::Idle; }
    bool isDragging() const { return mode_ == Mode::Dragging; }

    std::function<void()> onChange;  // the offset moved

private:
    enum class Mode { Idle, Dragging, Momentum, Animating };
    void frame(double dtMs);
    void set(double x, double y);
    void springBackOrStop();
    static double clampTo(double v, double min) { return v > 0 ? 0 : (v < min ? min : v); }

    Runtime& rt_;
    ListenerId frameId_ = 0;
    Mode mode_ = Mode::Idle;
    bool lockX_ = false, lockY_ = false;
    double x_ = 0, y_ = 0, minX_ = 0, minY_ = 0;
    // Drag: where the finger and the content were when it went down.
    double fingerX0_ = 0, fingerY0_ = 0, startX_ = 0, startY_ = 0;
    // Velocity from the last finger samples, units per ms.
    double lastFx_ = 0, lastFy_ = 0, lastMs_ = 0, vx_ = 0, vy_ = 0;
    // Animation.
    double fromX_ = 0, fromY_ = 0, toX_ = 0, toY_ = 0, animStartMs_ = 0, animMs_ = 0;
};

}  // namespace tessel
