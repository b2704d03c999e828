#pragma once
// Easing functions map progress t in [0,1] to eased progress (0 -> 0, 1 -> 1).
namespace tessel::easing {

using Fn = double (*)(double t);

double linear(double t);
double inSine(double t);
double outSine(double t);
double inOutSine(double t);
double inQuad(double t);
double outQuad(double t);
double inOutQuad(double t);
double outCubic(double t);
double inCubic(double t);
double outCirc(double t);
double outExpo(double t);
double inOutExpo(double t);
double outBounce(double t);
double inOutBounce(double t);
double outElastic(double t);
double outBack(double t);

}  // namespace tessel::easing
