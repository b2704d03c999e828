/*
 * Implements the setters and geometry of the vector shapes. Each setter stores its value and then
 * calls invalidate(), so a new setter must do the same for its change to be noticed.
 */
#include "display/Shapes.h"

#include <algorithm>
#include <cmath>

namespace tessel {

void Rect::setSize(double w, double h) {
    w_ = w;
    h_ = h;
    invalidate();
}
void Rect::setCornerRadius(double r) {
    radius_ = r;
    invalidate();
}
void Rect::setFill(Paint p) {
    fill_ = std::move(p);
    invalidate();
}
void Rect::setStroke(Paint p) {
    stroke_ = std::move(p);
    invalidate();
}
void Rect::setStrokeWidth(double w) {
    strokeWidth_ = w;
    invalidate();
}

void Circle::setRadius(double r) {
    radius_ = r;
    invalidate();
}
// The circle stays round by fitting the smaller side: setSize(100, 60) gives radius 30, after
// which width and height both read 60.
void Circle::setSize(double w, double h) { setRadius(std::min(w, h) / 2); }
void Circle::setFill(Paint p) {
    fill_ = std::move(p);
    invalidate();
}
void Circle::setStroke(Paint p) {
    stroke_ = std::move(p);
    invalidate();
}
void Circle::setStrokeWidth(double w) {
    strokeWidth_ = w;
    invalidate();
}

double Line::width() const { return std::abs(x2_ - x1_); }
double Line::height() const { return std::abs(y2_ - y1_); }
// Widened by half the stroke on every side, since a horizontal or vertical line would otherwise
// have a box of no thickness. From (0, 0) to (100, 0) with stroke 4 the box runs from (-2, -2) to
// (102, 2).
Bounds Line::localBounds() const {
    double half = strokeWidth_ / 2;
    return {std::min(x1_, x2_) - half, std::min(y1_, y2_) - half, std::max(x1_, x2_) + half,
            std::max(y1_, y2_) + half};
}
void Line::setStroke(Paint p) {
    stroke_ = std::move(p);
    invalidate();
}
void Line::setStrokeWidth(double w) {
    strokeWidth_ = w;
    invalidate();
}

}  // namespace tessel
