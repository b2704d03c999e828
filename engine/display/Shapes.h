/*
 * Defines the vector shapes of the display tree, each a DisplayObject that keeps its own geometry
 * and paints. Sizes are answered from the geometry on request, so there is no cached size to keep
 * in step. The read accessors are inline, while the setters live in the source file because they
 * must also invalidate the object.
 */
#pragma once
#include "display/DisplayObject.h"

namespace tessel {

// A filled and/or stroked rectangle; the stroke is centred on the edge.
class Rect : public DisplayObject {
public:
    Rect(double w, double h, double cornerRadius = 0) : w_(w), h_(h), radius_(cornerRadius) {}
    double width() const override { return w_; }
    double height() const override { return h_; }
    void setSize(double w, double h) override;
    double cornerRadius() const { return radius_; }
    void setCornerRadius(double r);

    const Paint& fill() const { return fill_; }
    void setFill(Paint p);
    const Paint& stroke() const { return stroke_; }
    void setStroke(Paint p);
    double strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(double w);
    Kind kind() const override { return Kind::Rect; }

private:
    // Stored as given, with no check for negative sizes or for a radius larger than half a side.
    double w_, h_, radius_;
    Paint fill_ = Color::white();
    // A default Paint holds std::monostate, so a new rectangle has no stroke until both a paint
    // and a width are set.
    Paint stroke_;
    double strokeWidth_ = 0;
};

// The radius is the only stored dimension; width and height are both the diameter and leave out
// the stroke.
class Circle : public DisplayObject {
public:
    explicit Circle(double radius) : radius_(radius) {}
    double radius() const { return radius_; }
    void setRadius(double r);
    double width() const override { return radius_ * 2; }
    double height() const override { return radius_ * 2; }
    void setSize(double w, double h) override;
    const Paint& fill() const { return fill_; }
    void setFill(Paint p);
    const Paint& stroke() const { return stroke_; }
    void setStroke(Paint p);
    double strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(double w);
    Kind kind() const override { return Kind::Circle; }

private:
    double radius_;
    Paint fill_ = Color::white();
    Paint stroke_;
    double strokeWidth_ = 0;
};

// A straight segment from (x1, y1) to (x2, y2) in the line's own coordinates (anchor not applied).
class Line : public DisplayObject {
public:
    Line(double x1, double y1, double x2, double y2) : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}
    // Width and height are the distances between the end points without the stroke, so a vertical
    // line has width 0. Only localBounds() includes the stroke.
    double width() const override;
    double height() const override;
    Bounds localBounds() const override;
    double x1() const { return x1_; }
    double y1() const { return y1_; }
    double x2() const { return x2_; }
    double y2() const { return y2_; }
    const Paint& stroke() const { return stroke_; }
    void setStroke(Paint p);
    double strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(double w);
    Kind kind() const override { return Kind::Line; }

private:
    // The points may be in any order; the size and bounds code sorts them out with abs, min and
    // max.
    double x1_, y1_, x2_, y2_;
    Paint stroke_ = Color::white();
    double strokeWidth_ = 1;
};

}  // namespace tessel
