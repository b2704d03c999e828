#pragma once
// Timers run on the event thread. A timer fires `iterations` times (0 = without end), `delayMs`
// apart; its event carries the fire count (1 on the first firing). Cancelling, pausing and
// resuming are safe from inside the timer's own callback.
#include <functional>
#include <memory>

namespace tessel {

class Lifetime;
struct TimerState;

struct TimerEvent {
    int count = 0;       // how many times this timer has fired, this firing included
    double timeMs = 0;   // clock time of the firing
};

using TimerCallback = std::function<void(const TimerEvent&)>;

// A weak handle; every operation on a finished or cancelled timer does nothing.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::weak_ptr<TimerState> s) : state_(std::move(s)) {}

    void cancel();
    // Returns the milliseconds that were left until the next firing (0 when not running).
    double pause();
    // Returns the milliseconds left that the timer now continues with.
    double resume();
    bool isActive() const;  // scheduled and not finished/cancelled (paused counts as active)
    bool isPaused() const;
    int count() const;      // fires so far

private:
    std::weak_ptr<TimerState> state_;
};

}  // namespace tessel
