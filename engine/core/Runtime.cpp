#include "core/Runtime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <exception>
#include <thread>

#include "core/RuntimeState.h"
#include "display/DisplayObject.h"

namespace tessel {

namespace {

struct Deferred {
    std::function<void()> fn;
    OwnerRef owner;
};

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

struct Runtime::Impl {
    std::vector<std::shared_ptr<TimerState>> timers;
    std::vector<std::shared_ptr<TransitionState>> tweens;
    std::deque<Deferred> deferred;
    Signal<double> frame;
    std::vector<Pollable*> pollables;
    std::uint64_t lastSeq = 0;
    double lastFrameMs = -1;
};

Runtime::Runtime(Clock& clock) : clock_(clock), impl_(std::make_unique<Impl>()) {}
Runtime::~Runtime() = default;

TimerHandle Runtime::after(double delayMs, TimerCallback fn, const Lifetime* owner) {
    return every(delayMs, 1, std::move(fn), owner);
}

TimerHandle Runtime::every(double delayMs, int iterations, TimerCallback fn, const Lifetime* owner) {
    auto s = std::make_shared<TimerState>();
    s->fn = std::move(fn);
    s->clock = &clock_;
    s->delayMs = std::max(0.0, delayMs);
    s->iterations = std::max(0, iterations);
    s->dueMs = nowMs() + s->delayMs;
    s->seq = ++impl_->lastSeq;
    s->owner = OwnerRef(owner);
    impl_->timers.push_back(s);
    return TimerHandle(s);
}

namespace {
TransitionHandle startTween(Runtime& rt, std::vector<std::shared_ptr<TransitionState>>& list,
                            const std::shared_ptr<DisplayObject>& target, TweenSpec tweenSpec, bool reverse) {
    auto s = std::make_shared<TransitionState>();
    s->runtime = &rt;
    s->target = target;
    s->rawTarget = target.get();
    s->reverse = reverse;
    s->createdMs = rt.nowMs();
    auto props = requestedProps(tweenSpec);
    s->tweenSpec = std::move(tweenSpec);
    if (!target) {
        s->done = true;
        return TransitionHandle(s);
    }
    for (auto& [p, v] : props) s->props.push_back({p, v, v});
    if (reverse) {
        // Jump to the given values now and tween back to where the object was.
        for (auto& p : s->props) p.to = readProp(*target, p.which);
        writeProps(*target, s->props, 0);
    }
    list.push_back(s);
    return TransitionHandle(s);
}
}  // namespace

TransitionHandle Runtime::to(const std::shared_ptr<DisplayObject>& target, TweenSpec tweenSpec) {
    return startTween(*this, impl_->tweens, target, std::move(tweenSpec), false);
}

TransitionHandle Runtime::from(const std::shared_ptr<DisplayObject>& target, TweenSpec tweenSpec) {
    return startTween(*this, impl_->tweens, target, std::move(tweenSpec), true);
}

void Runtime::cancelTransitions(const DisplayObject& target) {
    auto snapshot = impl_->tweens;
    for (auto& s : snapshot) {
        if (s->rawTarget == &target && !s->done) TransitionHandle(s).cancel();
    }
}

void Runtime::defer(std::function<void()> fn, const Lifetime* owner) {
    Deferred d{std::move(fn), OwnerRef(owner)};
    impl_->deferred.push_back(std::move(d));
}

ListenerId Runtime::onFrame(std::function<void(double dtMs)> fn) {
    return impl_->frame.connect([this, fn = std::move(fn)](double dt) { runGuarded("frame", [&] { fn(dt); }); });
}

void Runtime::removeFrameListener(ListenerId id) { impl_->frame.disconnect(id); }

void Runtime::addPollable(Pollable* p) {
    if (p && std::find(impl_->pollables.begin(), impl_->pollables.end(), p) == impl_->pollables.end())
        impl_->pollables.push_back(p);
}

void Runtime::removePollable(Pollable* p) { std::erase(impl_->pollables, p); }

namespace {
// Polls every pollable once; those still waiting for work land in `busy` when given.
bool pollAll(Runtime& rt, std::vector<Pollable*>& pollables, std::vector<Pollable*>* busy = nullptr) {
    bool outstanding = false;
    auto snapshot = pollables;
    for (Pollable* p : snapshot) {
        if (std::find(pollables.begin(), pollables.end(), p) == pollables.end()) continue;
        bool waiting = false;
        rt.runGuarded("poll", [&] { waiting = p->poll(); });
        if (waiting && busy) busy->push_back(p);
        outstanding = outstanding || waiting;
    }
    return outstanding;
}
}  // namespace

bool Runtime::step() {
    bool outstanding = pollAll(*this, impl_->pollables);

    // Deferred calls queued so far; those queued while these run wait for the next step.
    auto batch = std::move(impl_->deferred);
    impl_->deferred.clear();
    for (auto& d : batch) {
        if (!d.owner.alive()) continue;
        runGuarded("deferred", d.fn);
    }

    // Due timers in time order. Timers created during this pass wait for the next step, and a
    // zero-delay repeating timer fires at most once per step, so the pass always ends.
    double now = nowMs();
    std::uint64_t seqLimit = impl_->lastSeq;
    std::vector<const TimerState*> firedZeroDelay;
    for (;;) {
        std::shared_ptr<TimerState> next;
        for (auto& t : impl_->timers) {
            if (t->done || t->paused || t->ownerGone() || t->seq > seqLimit || t->dueMs > now) continue;
            if (t->delayMs <= 0 &&
                std::find(firedZeroDelay.begin(), firedZeroDelay.end(), t.get()) != firedZeroDelay.end())
                continue;
            if (!next || t->dueMs < next->dueMs || (t->dueMs == next->dueMs && t->seq < next->seq)) next = t;
        }
        if (!next) break;
        ++next->count;
        if (next->iterations > 0 && next->count >= next->iterations) next->done = true;
        next->dueMs += next->delayMs;
        if (next->delayMs <= 0) firedZeroDelay.push_back(next.get());
        TimerEvent ev{next->count, now};
        auto fn = next->fn;  // the callback may cancel its own timer
        runGuarded("timer", [&] { fn(ev); });
    }
    std::erase_if(impl_->timers, [](const auto& t) { return t->done || t->ownerGone(); });

    // Tweens.
    auto tweens = impl_->tweens;
    for (auto& s : tweens) {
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
            s->startMs = s->createdMs + s->tweenSpec.delayMs;
            if (!s->reverse)
                for (auto& p : s->props) p.from = readProp(*target, p.which);
        }
        double t = s->tweenSpec.timeMs <= 0 ? 1 : std::clamp((now - s->startMs) / s->tweenSpec.timeMs, 0.0, 1.0);
        double k = t >= 1 ? 1 : (s->tweenSpec.easing ? s->tweenSpec.easing(t) : t);
        writeProps(*target, s->props, k);
        if (t >= 1) {
            s->done = true;
            if (s->tweenSpec.onComplete) {
                auto done = std::move(s->tweenSpec.onComplete);
                runGuarded("transition", done);
            }
        }
    }
    std::erase_if(impl_->tweens, [](const auto& s) { return s->done; });

    double dt = impl_->lastFrameMs < 0 ? kFrameMs : now - impl_->lastFrameMs;
    impl_->lastFrameMs = now;
    impl_->frame.emit(dt);
    return outstanding;
}

void Runtime::advance(double ms, double realWaitCapMs) {
    using Steady = std::chrono::steady_clock;
    auto* virtualClock = dynamic_cast<VirtualClock*>(&clock_);
    double target = nowMs() + std::max(0.0, ms);
    if (!virtualClock) {
        // A real clock cannot be moved: step through the time as it passes.
        do {
            step();
            double left = target - nowMs();
            if (left > 0)
                std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(std::min(left, kFrameMs)));
        } while (nowMs() < target);
        return;
    }
    bool mayWait = true;
    do {
        if (mayWait) {
            auto deadline = Steady::now() + std::chrono::duration<double, std::milli>(realWaitCapMs);
            std::vector<Pollable*> busy;
            while (pollAll(*this, impl_->pollables, &busy)) {
                auto left = std::chrono::duration<double, std::milli>(deadline - Steady::now()).count();
                if (left <= 0) {
                    // Something hangs; stop waiting for the rest of this advance.
                    mayWait = false;
                    break;
                }
                // Sleep in the first busy pollable until something may have arrived.
                if (std::find(impl_->pollables.begin(), impl_->pollables.end(), busy.front()) != impl_->pollables.end())
                    busy.front()->waitForActivity(std::min(left, 10.0));
                busy.clear();
            }
        }
        virtualClock->advanceTo(std::min(nowMs() + kFrameMs, target));
        step();
    } while (nowMs() < target);
}

void Runtime::runGuarded(const char* where, const std::function<void()>& cb) {
    if (!cb) return;
    UnhandledError err;
    try {
        cb();
        return;
    } catch (const std::exception& e) {
        err = {e.what(), where};
    } catch (...) {
        err = {"unknown exception", where};
    }
    if (onUnhandledError.empty()) {
        std::fprintf(stderr, "tessel: unhandled error in %s callback: %s\n", err.where.c_str(), err.message.c_str());
        return;
    }
    try {
        onUnhandledError.emit(err);
    } catch (...) {
        std::fprintf(stderr, "tessel: the error handler itself failed while reporting: %s\n", err.message.c_str());
    }
}

}  // namespace tessel
