/*
 * Stacks a stroked, unfilled frame and then a bordered button box on one shared centre, half the
 * height below the group's origin.
 */
#include "utilities/WhiteBoxArea.h"

#include "App.h"

namespace wickora {

WhiteBoxArea::WhiteBoxArea(App& app, const WhiteBoxAreaOptions& options) {
    id = options.id;
    const double h = options.height;
    const double cx = app._w, cy = h / 2;
    // 3.6 larger each way, so the frame reaches 1.8 beyond the box on every side.
    shodow_ = &add<tessel::Rect>(kBoxWidth + 3.6, h + 3.6);
    shodow_->setPosition(cx, cy);
    shodow_->setFill(std::monostate{});
    shodow_->setStroke(tessel::Gradient{tessel::Color::black(0.5), tessel::Color::clear(), tessel::GradientDirection::Up});
    shodow_->setStrokeWidth(6);

    rect_ = &add<TransparentButton>(
        app, TransparentButtonOptions{.width = kBoxWidth, .height = h, .borderWidth = 2, .isButton = true});
    rect_->setPosition(cx, cy);
    rect_->setBorderColor(tessel::Color::white(0.9));
}

}  // namespace wickora
