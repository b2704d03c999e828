/*
 * Fits the match capture into a framed group, renders that group to the share file and slides it
 * in and out. The capture file must exist before construction, since the constructor loads and
 * measures it. The slides use shared_from_this, so the object has to be owned by a shared_ptr, as
 * create arranges.
 */
#include "utilities/SharingScreen.h"

#include "App.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "display/Stage.h"
#include "render/Renderer.h"

namespace wickora {

SharingScreen::SharingScreen(App& app) : app_(app) {
    name = "SharingScreen";
    const auto& dirs = app.engine.directories();
    auto& picture = add<tessel::Image>(dirs, kCaptureFile, tessel::BaseDir::Temporary);
    app.utility.fitImage(picture, kFitSize, kFitSize, false);
    // The frame and position need the size as shown, so the scale is multiplied in after fitting.
    const double w = picture.width() * picture.xScale(), h = picture.height() * picture.yScale();
    picture.setPosition(0, h / 2);
    auto& frame = add<tessel::Rect>(w + 10, h + 10);
    frame.setPosition(0, h / 2);
    frame.setFill(tessel::Color::white());
    frame.setStroke(tessel::Color::white());
    frame.setStrokeWidth(8);
    frame.setAlpha(0.3);
    // Added after the picture, the frame would otherwise cover it.
    frame.toBack();
}

std::shared_ptr<SharingScreen> SharingScreen::create(App& app, tessel::Group& parent) {
    auto preview = std::make_shared<SharingScreen>(app);
    parent.insert(preview);
    const auto path = app.engine.directories().resolve(kShareFile, tessel::BaseDir::Temporary);
    tessel::Renderer renderer(app.engine.directories());
    // A failure to resolve or write the file is only logged: the preview is still returned, and
    // saved() tells the caller.
    preview->saved_ = path && renderer.captureObject(app.engine.stage(), *preview, path->string());
    if (!preview->saved_) app.engine.log("share picture not written: " + renderer.lastError());
    return preview;
}

void SharingScreen::showWithTrans(std::optional<double> from, std::optional<double> to) {
    // Only a start that was passed in is remembered; after the default of -300, hide goes on to
    // -400.
    from_ = from;
    setY(from.value_or(-300));
    tessel::TweenSpec slide;
    slide.timeMs = 500;
    slide.easing = tessel::easing::inOutBounce;
    slide.y = to.value_or(app_._H / 8);
    app_.engine.transitions().to(shared_from_this(), slide);
}

void SharingScreen::hide(bool remove) {
    tessel::TweenSpec slide;
    slide.timeMs = 250;
    slide.y = from_.value_or(-400);
    if (remove) {
        // The weak pointer keeps the callback from holding the preview alive. Without remove, it
        // stays in its parent after sliding out.
        slide.onComplete = [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->removeSelf();
        };
    }
    app_.engine.transitions().to(shared_from_this(), slide);
}

}  // namespace wickora
