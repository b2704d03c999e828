#pragma once
// Shared state behind TimerHandle. The runtime owns it; handles hold it weakly, so a handle
// outliving its timer simply finds nothing.
#include <cstdint>
#include <memory>

#include "core/Lifetime.h"
#include "core/Timer.h"

namespace tessel {

class Runtime;

struct TimerState {
    TimerCallback fn;
    const Runtime* runtime = nullptr;
    bool wallClock = false;  // due on the clock itself, not on app time
    double delayMs = 0;
    int iterations = 1;  // 0: without end
    int count = 0;
    double dueMs = 0;
    bool paused = false;
    double remainingMs = 0;  // while paused
    bool done = false;
    OwnerRef owner;
    std::uint64_t seq = 0;  // creation order; breaks ties between timers due at the same time

    bool ownerGone() const { return !owner.alive(); }
    double now() const;  // the time this timer runs on
};

}  // namespace tessel
