/*
 * RealClock counts milliseconds from its own construction on the steady clock, so changes to the
 * system time cannot disturb it.
 */
#include "core/Clock.h"

#include <chrono>

namespace tessel {

namespace {
double steadyNs() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

RealClock::RealClock() : originNs_(steadyNs()) {}

double RealClock::nowMs() const { return (steadyNs() - originNs_) / 1e6; }

}  // namespace tessel
