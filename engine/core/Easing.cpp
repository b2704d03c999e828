/*
 * Stateless curves computed from t alone. Few of them clamp their input, so callers should keep t
 * within 0 to 1.
 */
#include "core/Easing.h"

#include <cmath>
#include <numbers>

namespace tessel::easing {

namespace {
constexpr double kPi = std::numbers::pi;
}

double linear(double t) { return t; }
double inSine(double t) { return 1 - std::cos(t * kPi / 2); }
double outSine(double t) { return std::sin(t * kPi / 2); }
double inOutSine(double t) { return -(std::cos(kPi * t) - 1) / 2; }
double inQuad(double t) { return t * t; }
double outQuad(double t) { return 1 - (1 - t) * (1 - t); }
double inOutQuad(double t) { return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2; }
double inCubic(double t) { return t * t * t; }
double outCubic(double t) { return 1 - std::pow(1 - t, 3); }
// A t below 0 makes the root's argument negative and gives NaN.
double outCirc(double t) { return std::sqrt(1 - std::pow(t - 1, 2)); }

// Without the check, t = 1 would end at 1 - 2^-10, about 0.999.
double outExpo(double t) { return t >= 1 ? 1 : 1 - std::pow(2, -10 * t); }

double inOutExpo(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, -20 * t + 10)) / 2;
}

// Four parabolas that meet at 1, each shifted to its own low point. At t = 0.5 the second applies:
// 7.5625 * 0.04545^2 + 0.75 = 0.765625.
double outBounce(double t) {
    constexpr double n = 7.5625, d = 2.75;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

// The first half mirrors outBounce: t = 0.25 gives (1 - 0.765625) / 2, about 0.117.
double inOutBounce(double t) {
    return t < 0.5 ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
}

double outElastic(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    constexpr double c = 2 * kPi / 3;
    return std::pow(2, -10 * t) * std::sin((t * 10 - 0.75) * c) + 1;
}

// Overshoots before settling: t = 0.5 already gives about 1.088.
double outBack(double t) {
    constexpr double c1 = 1.70158, c3 = c1 + 1;
    return 1 + c3 * std::pow(t - 1, 3) + c1 * std::pow(t - 1, 2);
}

}  // namespace tessel::easing
