#pragma once
// Shared state behind TimerHandle and TransitionHandle. The runtime owns these; handles hold
// them weakly, so a handle outliving its timer or tween simply finds nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Clock.h"
#include "core/Lifetime.h"
#include "core/Timer.h"
#include "core/Transition.h"

namespace tessel {

class Runtime;

struct TimerState {
    TimerCallback fn;
    const Clock* clock = nullptr;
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
};

enum class TweenProp { X, Y, XScale, YScale, Rotation, Alpha, Width, Height };

struct TransitionState {
    Runtime* runtime = nullptr;
    std::weak_ptr<DisplayObject> target;
    const DisplayObject* rawTarget = nullptr;  // identity only, never dereferenced
    TweenSpec tweenSpec;
    bool reverse = false;  // a "from" tween: end values were captured at creation
    double createdMs = 0;
    bool started = false;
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

}  // namespace tessel
