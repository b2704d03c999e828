/*
 * Runs the event loop: step() polls, then runs deferred calls, due timers and frame listeners,
 * passing each callback through runGuarded() so that one failure does not stop the rest. Timers
 * are kept in shared states that carry their due time on one of two scales, app time or the clock
 * itself, and the step compares each against its own scale. advance() drives step() repeatedly,
 * moving a virtual clock frame by frame or sleeping along with a real one.
 */
#include "core/Runtime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <exception>
#include <thread>

#include "core/RuntimeState.h"

namespace tessel {

namespace {

struct Deferred {
    std::function<void()> fn;
    OwnerRef owner;
};

}  // namespace

struct Runtime::Impl {
    std::vector<std::shared_ptr<TimerState>> timers;
    std::deque<Deferred> deferred;
    Signal<double> frame;
    // Not owned: a pollable must be removed before it is destroyed.
    std::vector<Pollable*> pollables;
    // Numbers timers in order of creation; step() uses it to break ties and to leave out timers
    // created during the pass.
    std::uint64_t lastSeq = 0;
    double lastFrameMs = -1;
};

Runtime::Runtime(Clock& clock) : clock_(clock), impl_(std::make_unique<Impl>()) {}
Runtime::~Runtime() = default;

TimerHandle Runtime::after(double delayMs, TimerCallback fn, const Lifetime* owner) {
    return every(delayMs, 1, std::move(fn), owner);
}

double TimerState::now() const { return wallClock ? runtime->nowMs() : runtime->appTimeMs(); }

// Suspended at clock 100 and resumed at 150, the app has lost 50 ms, so clock 180 reads as app
// time 130. During the suspension the result stays at 100.
double Runtime::appTimeMs() const {
    return (isSuspended() ? suspendedAtMs_ : nowMs()) - suspendedTotalMs_;
}

void Runtime::suspend() {
    // A second call keeps the first moment, so the time already held is not lost.
    if (!isSuspended()) suspendedAtMs_ = nowMs();
}

void Runtime::resume() {
    if (!isSuspended()) return;
    suspendedTotalMs_ += nowMs() - suspendedAtMs_;
    suspendedAtMs_ = -1;
}

TimerHandle Runtime::afterOnWallClock(double delayMs, TimerCallback fn, const Lifetime* owner) {
    TimerHandle handle = after(delayMs, std::move(fn), owner);
    // Relies on every() having appended the new timer last. The due time is set again because
    // every() computed it in app time.
    auto& s = impl_->timers.back();
    s->wallClock = true;
    s->dueMs = nowMs() + s->delayMs;
    return handle;
}

TimerHandle Runtime::every(double delayMs, int iterations, TimerCallback fn, const Lifetime* owner) {
    auto s = std::make_shared<TimerState>();
    s->fn = std::move(fn);
    s->runtime = this;
    s->delayMs = std::max(0.0, delayMs);
    // Zero, or a negative count raised to zero, means the timer repeats until it is cancelled or
    // its owner ends.
    s->iterations = std::max(0, iterations);
    s->dueMs = appTimeMs() + s->delayMs;
    s->seq = ++impl_->lastSeq;
    s->owner = OwnerRef(owner);
    impl_->timers.push_back(s);
    return TimerHandle(s);
}

void Runtime::defer(std::function<void()> fn, const Lifetime* owner) {
    Deferred d{std::move(fn), OwnerRef(owner)};
    impl_->deferred.push_back(std::move(d));
}

ListenerId Runtime::onFrame(std::function<void(double dtMs)> fn) {
    // Guarding each listener separately keeps an exception from escaping into the signal's emit().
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
    // A poll may add or remove pollables, so the loop runs over a copy. One added meanwhile waits
    // for the next round.
    auto snapshot = pollables;
    for (Pollable* p : snapshot) {
        // An earlier poll may have removed this one, and its object may be gone by now.
        if (std::find(pollables.begin(), pollables.end(), p) == pollables.end()) continue;
        // Stays false when poll() throws, so a failing pollable counts as idle.
        bool waiting = false;
        rt.runGuarded("poll", [&] { waiting = p->poll(); });
        if (waiting && busy) busy->push_back(p);
        outstanding = outstanding || waiting;
    }
    return outstanding;
}
}  // namespace

bool Runtime::step() {
    // Polling comes first so that calls deferred by arriving replies still run in this step.
    bool outstanding = pollAll(*this, impl_->pollables);

    // Deferred calls queued so far; those queued while these run wait for the next step.
    auto batch = std::move(impl_->deferred);
    impl_->deferred.clear();
    for (auto& d : batch) {
        // Checked just before each call, since an earlier call in the batch may end a later one's
        // owner.
        if (!d.owner.alive()) continue;
        runGuarded("deferred", d.fn);
    }

    // Due timers in time order. Timers created during this pass wait for the next step, and a
    // zero-delay repeating timer fires at most once per step, so the pass always ends.
    const double now = nowMs();
    const double appNow = appTimeMs();
    std::uint64_t seqLimit = impl_->lastSeq;
    std::vector<const TimerState*> firedZeroDelay;
    // An app timer due at 10 with app time 30 is 20 ms late and runs before a wall-clock timer due
    // at 95 with the clock at 110.
    auto overdue = [&](const TimerState& t) { return (t.wallClock ? now : appNow) - t.dueMs; };
    // Searches afresh after every callback, because a callback may cancel, pause or add timers.
    for (;;) {
        std::shared_ptr<TimerState> next;
        for (auto& t : impl_->timers) {
            if (t->done || t->paused || t->ownerGone() || t->seq > seqLimit || t->dueMs > t->now()) continue;
            if (t->delayMs <= 0 &&
                std::find(firedZeroDelay.begin(), firedZeroDelay.end(), t.get()) != firedZeroDelay.end())
                continue;
            // App and wall-clock timers compare by how long they are overdue.
            if (!next || overdue(*t) > overdue(*next) || (overdue(*t) == overdue(*next) && t->seq < next->seq))
                next = t;
        }
        if (!next) break;
        ++next->count;
        if (next->iterations > 0 && next->count >= next->iterations) next->done = true;
        // Adding to the old due time avoids drift and makes up missed runs: a 100 ms timer due at
        // 100 fires three times in a step at 350, then waits for 400.
        next->dueMs += next->delayMs;
        if (next->delayMs <= 0) firedZeroDelay.push_back(next.get());
        TimerEvent ev{next->count, next->wallClock ? now : appNow};
        auto fn = next->fn;  // the callback may cancel its own timer
        runGuarded("timer", [&] { fn(ev); });
    }
    std::erase_if(impl_->timers, [](const auto& t) { return t->done || t->ownerGone(); });

    // No frame is sent while suspended, and since app time stands still, the first dt after
    // resuming leaves the pause out.
    if (!isSuspended()) {
        double dt = impl_->lastFrameMs < 0 ? kFrameMs : appNow - impl_->lastFrameMs;
        impl_->lastFrameMs = appNow;
        impl_->frame.emit(dt);
    }
    return outstanding;
}

void Runtime::advance(double ms, double realWaitCapMs) {
    using Steady = std::chrono::steady_clock;
    auto* virtualClock = dynamic_cast<VirtualClock*>(&clock_);
    // A negative ms counts as zero. Both loops test at the end, so even advance(0) performs one
    // step.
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
            // The deadline is renewed for each frame, so the cap limits the wait before one frame,
            // not the whole advance.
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
        // The last frame is cut to the target: advance(40) from 0 steps at about 16.7, 33.3 and
        // 40.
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
        // A failing handler is reported to stderr only; emitting again could fail the same way
        // without end.
        std::fprintf(stderr, "tessel: the error handler itself failed while reporting: %s\n", err.message.c_str());
    }
}

}  // namespace tessel
