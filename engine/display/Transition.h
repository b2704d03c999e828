#pragma once
// Tweens of a display object's position, scale, rotation, alpha and size. A transition holds its
// target weakly and ends silently when the target is removed. Transitions run on the runtime's
// app time, so they stand still while the app is suspended.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/Easing.h"
#include "core/Signal.h"

namespace tessel {

class DisplayObject;
class Runtime;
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

// The running tweens of one stage, stepped on every frame of the runtime.
class Transitions {
public:
    explicit Transitions(Runtime& runtime);
    ~Transitions();
    Transitions(const Transitions&) = delete;
    Transitions& operator=(const Transitions&) = delete;

    // Tweens towards (to) or from (from) the given values.
    TransitionHandle to(const std::shared_ptr<DisplayObject>& target, TweenSpec tweenSpec);
    TransitionHandle from(const std::shared_ptr<DisplayObject>& target, TweenSpec tweenSpec);
    // Cancels every running tween of that object.
    void cancel(const DisplayObject& target);

private:
    TransitionHandle start(const std::shared_ptr<DisplayObject>& target, TweenSpec tweenSpec, bool reverse);
    void step();
    Runtime& runtime_;
    std::vector<std::shared_ptr<TransitionState>> tweens_;
    ListenerId frameListener_ = 0;
};

}  // namespace tessel
