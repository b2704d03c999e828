#include "core/RuntimeState.h"
#include "core/Runtime.h"

namespace tessel {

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
    s->pausedAtMs = s->runtime->nowMs();
}

void TransitionHandle::resume() {
    auto s = state_.lock();
    if (!s || s->done || !s->paused) return;
    s->paused = false;
    double held = s->runtime->nowMs() - s->pausedAtMs;
    s->createdMs += held;
    s->startMs += held;
}

bool TransitionHandle::isActive() const {
    auto s = state_.lock();
    return s && !s->done && !s->target.expired();
}

}  // namespace tessel
