/*
 * Acts on a timer through a weak handle: each call locks the shared state first, answers 0 or
 * false if it is gone, and otherwise reads or changes its flags and times.
 */
#include <algorithm>

#include "core/RuntimeState.h"
#include "core/Runtime.h"

namespace tessel {

void TimerHandle::cancel() {
    if (auto s = state_.lock()) s->done = true;
}

double TimerHandle::pause() {
    auto s = state_.lock();
    if (!s || s->done || s->ownerGone()) return 0;
    if (s->paused) return s->remainingMs;
    s->remainingMs = std::max(0.0, s->dueMs - s->now());
    s->paused = true;
    return s->remainingMs;
}

double TimerHandle::resume() {
    auto s = state_.lock();
    if (!s || s->done || s->ownerGone() || !s->paused) return 0;
    s->paused = false;
    // A pause moves the due time by its own length: due at 1000 and paused at 700 leaves 300, so
    // resuming at 5000 makes it due at 5300.
    s->dueMs = s->now() + s->remainingMs;
    return s->remainingMs;
}

bool TimerHandle::isActive() const {
    auto s = state_.lock();
    return s && !s->done && !s->ownerGone();
}

bool TimerHandle::isPaused() const {
    auto s = state_.lock();
    return s && !s->done && s->paused;
}

int TimerHandle::count() const {
    auto s = state_.lock();
    return s ? s->count : 0;
}

}  // namespace tessel
