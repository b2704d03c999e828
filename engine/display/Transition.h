#pragma once
// Tweens of a display object's position, scale, rotation and alpha. A transition holds its
// target weakly and ends silently when the target is removed.
#include <functional>
#include <memory>
#include <optional>

#include "core/Easing.h"

namespace tessel {

class DisplayObject;
struct TransitionState;

struct TweenSpec {
    double timeMs = 500;
    double delayMs = 0;
    easing::Fn easing = easing::linear;
    std::optional<double> x, y, xScale, yScale, rotation, alpha, width, height;
    // Called once when the tween reaches its end values (not when cancelled or its target dies).
    std::function<void()> onComplete;
    // Called once when the tween is cancelled.
    std::function<void()> onCancel;
};

class TransitionHandle {
public:
    TransitionHandle() = default;
    explicit TransitionHandle(std::weak_ptr<TransitionState> s) : state_(std::move(s)) {}
    void cancel();
    void pause();
    void resume();
    bool isActive() const;

private:
    std::weak_ptr<TransitionState> state_;
};

}  // namespace tessel
