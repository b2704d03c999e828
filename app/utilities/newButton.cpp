/*
 * Draws a labelled rectangular button and passes its touches to the shared button handling in
 * utility. The constructor stacks outline, normal face, pressed face and label, and copies the
 * callbacks into parts_; onTouch completes parts_ with the current objects before handing it on.
 */
#include "utilities/newButton.h"

#include "App.h"

namespace wickora {

NewButton::NewButton(App& app, const NewButtonOptions& options) : app_(app) {
    id = options.id;
    const double width = options.width.value_or(0.9 * app.engine.stage().contentWidth());
    const double height = options.height;

    auto& outline = add<tessel::Rect>(width, height);
    // Shifted by one so that the dark line shows past the white border at the right and bottom.
    outline.setPosition(1, 1);
    outline.setFill(std::monostate{});
    outline.setStroke(tessel::Color::black(0.5));
    outline.setStrokeWidth(1);

    auto face = [&](const tessel::Paint& fill) -> tessel::Rect& {
        auto& r = add<tessel::Rect>(width, height);
        r.setFill(fill);
        r.setStroke(tessel::Color::white());
        r.setStrokeWidth(1);
        return r;
    };
    rect_ = &face(options.fillDefault);
    over_ = &face(options.fillOver);
    // Both faces have the same size and place, so pressing is a matter of visibility.
    over_->setVisible(false);

    const std::string font = options.font.value_or(app.FONT1);
    text_ = &add<tessel::Text>(app_.engine.textMeasurer(), options.label.value_or(""),
                               tessel::TextStyle{.font = font, .fontSize = options.fontSize, .align = tessel::TextAlign::Center});
    text_->setColor(tessel::Color::white());

    parts_.id = options.id;
    parts_.onPress = options.onPress;
    parts_.onDrag = options.onDrag;
    parts_.onRelease = options.onRelease;
    parts_.onEvent = options.onEvent;
    // The listener lives on the button itself, so `this` is alive whenever it runs.
    addTouchListener([this](const tessel::TouchEvent& touch) { return onTouch(touch); });
}

bool NewButton::onTouch(const tessel::TouchEvent& touch) {
    // Set here and not in the constructor, where no shared owner holds the button yet.
    parts_.object = weak();
    parts_.defaultLook = rect_->weak();
    parts_.overLook = over_->weak();
    return app_.utility.buttonTouchHandle(parts_, touch);
}

void NewButton::setText(const std::string& label) { text_->setText(label); }
void NewButton::setTextColor(tessel::Color color) { text_->setColor(color); }
// Changes the normal face; the pressed one keeps fillOver.
void NewButton::setRectColor(tessel::Paint paint) { rect_->setFill(std::move(paint)); }

NewButton& NewButtonFactory::create(tessel::Group& parent, const NewButtonOptions& options) {
    // The parent owns the button, so the reference lasts as long as the button stays alive there.
    return parent.add<NewButton>(app_, options);
}

}  // namespace wickora
