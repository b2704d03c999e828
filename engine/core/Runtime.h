#pragma once
// The one event thread. Everything the app sees — frames, timers, network completions, platform
// events and deferred calls — is delivered from step(), one after another.
//
// The app's timers, transitions and frame listeners run on app time, which stands still while the
// app is suspended (as a phone holds a backgrounded app); only what is timed by the wall clock uses
// afterOnWallClock.
//
// A completion is never called from inside the call that started it: work that finishes at once
// is deferred to the next step. An exception escaping any callback is reported through
// onUnhandledError and the loop goes on.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/Lifetime.h"
#include "core/Signal.h"
#include "core/Timer.h"

namespace tessel {

struct UnhandledError {
    std::string message;  // what() of the exception, or a description
    std::string where;    // which kind of callback it escaped from ("timer", "touch", "network", ...)
};

// Something the loop polls each step (the network, a platform's event queue).
class Pollable {
public:
    virtual ~Pollable() = default;
    // Delivers what has arrived. Returns true when work is still outstanding that the virtual
    // clock should wait for (requests in flight that are not background requests).
    virtual bool poll() = 0;
    // Blocks up to maxMs of real time until something may have arrived, instead of spinning
    // (added for the network; advance() should call it between polls while poll() says work is
    // outstanding). The default does not block.
    virtual void waitForActivity(double /*maxMs*/) {}
};

class Runtime {
public:
    explicit Runtime(Clock& clock);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Clock& clock() { return clock_; }
    double nowMs() const { return clock_.nowMs(); }
    static constexpr double kFrameMs = 1000.0 / 60.0;

    // Milliseconds of the clock that passed while the app was not suspended.
    double appTimeMs() const;
    // App time as a clock, for what computes its state from a clock (a playing sprite).
    const Clock& appClock() const { return appClock_; }
    // Holds app time (and with it every app timer and transition) until resume(). Platform work,
    // network polling, deferred calls and wall-clock timers go on.
    void suspend();
    void resume();
    bool isSuspended() const { return suspendedAtMs_ >= 0; }

    // App timers, on app time. `owner`, when given, ends the timer with it.
    TimerHandle after(double delayMs, TimerCallback fn, const Lifetime* owner = nullptr);
    TimerHandle every(double delayMs, int iterations, TimerCallback fn, const Lifetime* owner = nullptr);
    // A one-shot timer on the clock itself, running on while the app is suspended (platform
    // services: local notifications, push polling, the simulator's own chrome).
    TimerHandle afterOnWallClock(double delayMs, TimerCallback fn, const Lifetime* owner = nullptr);

    // Runs fn on the next step, unless owner (when given) has ended by then.
    void defer(std::function<void()> fn, const Lifetime* owner = nullptr);

    // Called on every step while the app is not suspended, with the app time since the previous
    // frame.
    ListenerId onFrame(std::function<void(double dtMs)> fn);
    void removeFrameListener(ListenerId id);

    void addPollable(Pollable* p);
    void removePollable(Pollable* p);

    // One pass: polls, runs deferred calls, due timers in time order and frame listeners.
    // Returns true when a pollable reported outstanding work.
    bool step();

    // Virtual clock only: moves time forward frame by frame to nowMs() + ms, stepping at each
    // frame. Before each frame it polls until no waited-for work is outstanding, up to
    // realWaitCapMs of real time, so network replies take no virtual time.
    void advance(double ms, double realWaitCapMs = 15000);

    // Runs cb guarded: an exception is reported, never propagated.
    void runGuarded(const char* where, const std::function<void()>& cb);
    Signal<const UnhandledError&> onUnhandledError;

    // Set by whoever draws (stage, native layer) so a platform knows a redraw is due.
    void requestRedraw() { redrawRequested_ = true; }
    bool takeRedrawRequest() {
        bool r = redrawRequested_;
        redrawRequested_ = false;
        return r;
    }

private:
    class AppClock final : public Clock {
    public:
        explicit AppClock(const Runtime& rt) : rt_(rt) {}
        double nowMs() const override { return rt_.appTimeMs(); }
        bool isVirtual() const override { return rt_.clock_.isVirtual(); }

    private:
        const Runtime& rt_;
    };

    struct Impl;
    Clock& clock_;
    AppClock appClock_{*this};
    std::unique_ptr<Impl> impl_;
    double suspendedAtMs_ = -1;  // clock time of the suspension, -1 while running
    double suspendedTotalMs_ = 0;
    bool redrawRequested_ = true;
};

}  // namespace tessel
