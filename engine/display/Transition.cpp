/*
 * Moves object properties over time, driven by the runtime's frame callback. Starting a tween
 * records its state in a list, and each frame works out the progress from app time, writes the
 * interpolated values to the target and drops finished tweens. The list owns the states, while
 * handles and targets are held weakly, so neither a handle nor a tween keeps an object alive.
 * Cancelling only marks a state as done; the next step removes it.
 */
#include "display/Transition.h"

#include <algorithm>

#include "core/Runtime.h"
#include "display/DisplayObject.h"

namespace tessel {

namespace {
enum class TweenProp { X, Y, XScale, YScale, Rotation, Alpha, Width, Height };
}  // namespace

struct TransitionState {
    Runtime* runtime = nullptr;
    std::weak_ptr<DisplayObject> target;
    const DisplayObject* rawTarget = nullptr;  // identity only, never dereferenced
    TweenSpec tweenSpec;
    bool reverse = false;  // a "from" tween: end values were captured at creation
    double createdMs = 0;
    bool started = false;
    // Valid only once `started` is set; pausedAtMs likewise only while `paused` is.
    double startMs = 0;
    bool paused = false;
    double pausedAtMs = 0;
    bool done = false;
    struct Prop {
        TweenProp which;
        double from, to;
    };
    std::vector<Prop> props;
};

namespace {

double readProp(const DisplayObject& o, TweenProp p) {
    switch (p) {
        case TweenProp::X: return o.x();
        case TweenProp::Y: return o.y();
        case TweenProp::XScale: return o.xScale();
        case TweenProp::YScale: return o.yScale();
        case TweenProp::Rotation: return o.rotation();
        case TweenProp::Alpha: return o.alpha();
        case TweenProp::Width: return o.width();
        case TweenProp::Height: return o.height();
    }
    return 0;
}

// Sets each property to its value at progress k: from 20 to 100 at k 0.25 gives 40. An easing may
// return k outside 0 to 1, and the value then overshoots.
void writeProps(DisplayObject& o, const std::vector<TransitionState::Prop>& props, double k) {
    std::optional<double> w, h;
    for (auto& p : props) {
        double v = p.from + (p.to - p.from) * k;
        switch (p.which) {
            case TweenProp::X: o.setX(v); break;
            case TweenProp::Y: o.setY(v); break;
            case TweenProp::XScale: o.setXScale(v); break;
            case TweenProp::YScale: o.setYScale(v); break;
            case TweenProp::Rotation: o.setRotation(v); break;
            case TweenProp::Alpha: o.setAlpha(v); break;
            case TweenProp::Width: w = v; break;
            case TweenProp::Height: h = v; break;
        }
    }
    // Width and height go through one setSize call, with the current size standing in for a side
    // that is not tweened.
    if (w || h) o.setSize(w.value_or(o.width()), h.value_or(o.height()));
}

std::vector<std::pair<TweenProp, double>> requestedProps(const TweenSpec& s) {
    std::vector<std::pair<TweenProp, double>> out;
    auto add = [&](TweenProp p, const std::optional<double>& v) {
        if (v) out.emplace_back(p, *v);
    };
    add(TweenProp::X, s.x);
    add(TweenProp::Y, s.y);
    add(TweenProp::XScale, s.xScale);
    add(TweenProp::YScale, s.yScale);
    add(TweenProp::Rotation, s.rotation);
    add(TweenProp::Alpha, s.alpha);
    add(TweenProp::Width, s.width);
    add(TweenProp::Height, s.height);
    return out;
}

}  // namespace

// The object stays where the tween left it. A finished or already cancelled tween is left alone,
// so onCancel runs at most once.
void TransitionHandle::cancel() {
    auto s = state_.lock();
    if (!s || s->done) return;
    s->done = true;
    // The cancel listener runs on the loop, like every other completion.
    if (s->tweenSpec.onCancel && s->runtime) s->runtime->defer(std::move(s->tweenSpec.onCancel));
}

void TransitionHandle::pause() {
    auto s = state_.lock();
    if (!s || s->done || s->paused) return;
    s->paused = true;
    s->pausedAtMs = s->runtime->appTimeMs();
}

void TransitionHandle::resume() {
    auto s = state_.lock();
    if (!s || s->done || !s->paused) return;
    s->paused = false;
    // Both times move forward by the time held, so progress or a remaining delay continues where
    // it stopped. Paused at 1500 and resumed at 1800, a start of 1000 becomes 1300.
    double held = s->runtime->appTimeMs() - s->pausedAtMs;
    s->createdMs += held;
    s->startMs += held;
}

bool TransitionHandle::isActive() const {
    auto s = state_.lock();
    return s && !s->done && !s->target.expired();
}

Transitions::Transitions(Runtime& runtime) : runtime_(runtime) {
    frameListener_ = runtime_.onFrame([this](double) { step(); });
}

// The listener captures this object, so it must be removed before the object goes away.
Transitions::~Transitions() { runtime_.removeFrameListener(frameListener_); }

TransitionHandle Transitions::to(const std::shared_ptr<DisplayObject>& target, TweenSpec tweenSpec) {
    return start(target, std::move(tweenSpec), false);
}

TransitionHandle Transitions::from(const std::shared_ptr<DisplayObject>& target, TweenSpec tweenSpec) {
    return start(target, std::move(tweenSpec), true);
}

void Transitions::cancel(const DisplayObject& target) {
    auto snapshot = tweens_;
    for (auto& s : snapshot) {
        if (s->rawTarget == &target && !s->done) TransitionHandle(s).cancel();
    }
}

TransitionHandle Transitions::start(const std::shared_ptr<DisplayObject>& target, TweenSpec tweenSpec,
                                    bool reverse) {
    auto s = std::make_shared<TransitionState>();
    s->runtime = &runtime_;
    s->target = target;
    s->rawTarget = target.get();
    s->reverse = reverse;
    s->createdMs = runtime_.appTimeMs();
    auto props = requestedProps(tweenSpec);
    s->tweenSpec = std::move(tweenSpec);
    if (!target) {
        // With no target the state is never listed, and the handle is inactive from the outset.
        s->done = true;
        return TransitionHandle(s);
    }
    // Both ends begin as the requested value. A "from" tween replaces `to` just below; a "to"
    // tween replaces `from` when it starts in step().
    for (auto& [p, v] : props) s->props.push_back({p, v, v});
    if (reverse) {
        // Jump to the given values now and tween back to where the object was.
        for (auto& p : s->props) p.to = readProp(*target, p.which);
        // This happens at once, even when a delay is set. Fading in from alpha 0, an object at
        // alpha 1 goes to 0 now and ends at 1.
        writeProps(*target, s->props, 0);
    }
    tweens_.push_back(s);
    return TransitionHandle(s);
}

void Transitions::step() {
    const double now = runtime_.appTimeMs();
    // Completion listeners may start tweens and so change tweens_; iterating over a copy keeps the
    // loop valid, and new tweens wait for the next step.
    auto tweens = tweens_;
    for (auto& s : tweens) {
        // May have been cancelled by a listener earlier in this same pass.
        if (s->done) continue;
        auto target = s->target.lock();
        if (!target) {
            s->done = true;
            continue;
        }
        if (s->paused) continue;
        if (!s->started) {
            if (now < s->createdMs + s->tweenSpec.delayMs) continue;
            s->started = true;
            // Counted from the planned start, not from this frame, so a late frame loses no time.
            // Created at 1000 with a 200 ms delay and first seen at 1216, a 400 ms tween begins at
            // 16 / 400 = 0.04.
            s->startMs = s->createdMs + s->tweenSpec.delayMs;
            if (!s->reverse)
                for (auto& p : s->props) p.from = readProp(*target, p.which);
        }
        // A duration of zero or less finishes on the first step and avoids the division.
        double t = s->tweenSpec.timeMs <= 0 ? 1 : std::clamp((now - s->startMs) / s->tweenSpec.timeMs, 0.0, 1.0);
        // The easing is bypassed at the end, so the tween lands on its end values whatever the
        // easing returns for 1.
        double k = t >= 1 ? 1 : (s->tweenSpec.easing ? s->tweenSpec.easing(t) : t);
        writeProps(*target, s->props, k);
        if (t >= 1) {
            // Set before the listener runs, so that inside it the handle is already inactive and
            // cancelling does nothing.
            s->done = true;
            if (s->tweenSpec.onComplete) {
                auto done = std::move(s->tweenSpec.onComplete);
                runtime_.runGuarded("transition", done);
            }
        }
    }
    std::erase_if(tweens_, [](const auto& s) { return s->done; });
}

}  // namespace tessel
