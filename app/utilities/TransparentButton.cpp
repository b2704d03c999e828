/*
 * Builds a translucent body in one of two forms and colours its border. The constructor picks the
 * form, and setBorderColor later tells them apart by whether upperLine_ is set.
 */
#include "utilities/TransparentButton.h"

#include "App.h"

namespace wickora {

namespace {

// The lower line runs the other way, so a two-colour paint mirrors around the body.
tessel::Paint turnedDown(tessel::Paint paint) {
    // A paint that is not a gradient passes through unchanged.
    if (auto* g = std::get_if<tessel::Gradient>(&paint)) g->direction = tessel::GradientDirection::Down;
    return paint;
}

}  // namespace

TransparentButton::TransparentButton(App& app, const TransparentButtonOptions& options) {
    const double width = options.width.value_or(app.engine.stage().contentWidth());
    const double h = options.height, bw = options.borderWidth;
    rect_ = &add<tessel::Rect>(width, h);
    rect_->setFill(tessel::Color::white(0.3));
    if (options.isButton) {
        rect_->setStroke(options.gradient);
        rect_->setStrokeWidth(bw);
        // Returning here leaves both line pointers null, which marks the outlined form.
        return;
    }
    upperLine_ = &add<tessel::Rect>(width, bw);
    // Half a line beyond the edge: height 33 and border 1 give -17, so the line covers -17.5 to
    // -16.5 and touches the body.
    upperLine_->setPosition(0, -h / 2 - bw / 2);
    bottomLine_ = &add<tessel::Rect>(width, bw);
    bottomLine_->setPosition(0, h / 2 + bw / 2);
    setBorderColor(options.gradient);
}

void TransparentButton::setBackgroundColor(tessel::Color color) { rect_->setFill(color); }

void TransparentButton::setBorderColor(const tessel::Paint& paint) {
    if (!upperLine_) {
        rect_->setStroke(paint);
        return;
    }
    upperLine_->setFill(paint);
    bottomLine_->setFill(turnedDown(paint));
}

}  // namespace wickora
