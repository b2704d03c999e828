/*
 * Turns options and touches into a push button made of two stacked faces and a label. Both
 * constructors end in build(), which creates the children and routes touches to onTouch(). From
 * there the PressTracker decides what each phase means, calling back into showOver() for the look
 * and fire() for the owner's callbacks. A disabled button declines touches before the tracker sees
 * them.
 */
#include "widget/Button.h"

#include "display/Stage.h"

namespace tessel {

Button::Button(const TextMeasurer& texts, ButtonOptions options) : options_(std::move(options)) {
    // Without directories build() would quietly fall back to rectangles, so a picture request is
    // refused here instead.
    if (!options_.defaultFile.empty())
        throw std::invalid_argument("Button \"" + options_.id + "\": picture faces need the app's directories");
    build(texts, nullptr);
}

Button::Button(const TextMeasurer& texts, const Directories& dirs, ButtonOptions options) : options_(std::move(options)) {
    build(texts, &dirs);
}

void Button::build(const TextMeasurer& texts, const Directories* dirs) {
    id = options_.id;
    if (dirs && !options_.defaultFile.empty()) {
        auto& d = add<Image>(*dirs, options_.defaultFile, options_.baseDir, options_.width, options_.height);
        default_ = &d;
        const std::string& overFile = options_.overFile.empty() ? options_.defaultFile : options_.overFile;
        auto& o = add<Image>(*dirs, overFile, options_.baseDir, options_.width, options_.height);
        // With one picture for both faces, a fully opaque over face would look the same as the
        // default. An overAlpha of 1 thus becomes 0.7, while a chosen 0.4 stays 0.4.
        if (options_.overFile.empty() && options_.overAlpha >= 1) options_.overAlpha = 0.7;
        over_ = &o;
    } else {
        for (int i = 0; i < 2; ++i) {
            auto& r = add<Rect>(options_.width, options_.height, options_.cornerRadius);
            r.setFill(i == 0 ? options_.defaultFill : options_.overFill);
            r.setStroke(options_.stroke);
            r.setStrokeWidth(options_.strokeWidth);
            (i == 0 ? default_ : over_) = &r;
        }
    }
    over_->setVisible(false);
    over_->setAlpha(options_.overAlpha);
    auto& t = add<Text>(texts, options_.label, options_.labelStyle);
    t.setColor(options_.labelColor);
    label_ = &t;
    addTouchListener([this](const TouchEvent& e) { return onTouch(e); });
}

void Button::setLabel(std::string text) { label_->setText(std::move(text)); }
const std::string& Button::label() const { return label_->text(); }

void Button::setDefaultFill(Paint p) {
    options_.defaultFill = p;
    // The kind check guards the cast: picture faces are Images, so for them the paint is only
    // stored in the options.
    if (default_->kind() == Kind::Rect) static_cast<Rect*>(default_)->setFill(std::move(p));
}

void Button::setOverFill(Paint p) {
    options_.overFill = p;
    if (over_->kind() == Kind::Rect) static_cast<Rect*>(over_)->setFill(std::move(p));
}

void Button::setEnabled(bool on) {
    enabled_ = on;
    // A press under way must end here, since onTouch() ignores later phases once disabled. The
    // owner gets no callback for it.
    if (!on) press_.abandon(*this, [this](bool over) { showOver(over); });
}

void Button::showOver(bool over) {
    default_->setVisible(!over);
    over_->setVisible(over);
    label_->setColor(over ? options_.labelOverColor : options_.labelColor);
}

void Button::fire(const PressStep& step, const TouchEvent& e) {
    ButtonEvent ev{step.phase, this, e.x, e.y, step.inside};
    if (options_.onEvent) {
        options_.onEvent(ev);
        return;
    }
    // Without onEvent a cancelled press goes unreported, so an owner that must undo what onPress
    // began needs onEvent.
    switch (step.phase) {
        case ButtonEvent::Phase::Press: if (options_.onPress) options_.onPress(ev); break;
        case ButtonEvent::Phase::Moved: if (options_.onDrag) options_.onDrag(ev); break;
        case ButtonEvent::Phase::Release: if (options_.onRelease) options_.onRelease(ev); break;
        case ButtonEvent::Phase::Cancelled: break;
    }
}

bool Button::onTouch(const TouchEvent& e) {
    if (!enabled_) return false;
    // Inside means within the visible face, whichever is shown.
    auto handled = press_.handle(
        *this, *default_, e, [this](bool over) { showOver(over); },
        [this, &e](const PressStep& step) {
            fire(step, e);
            return true;
        });
    // An empty answer means the phase belongs to no press here, so the touch is left unhandled.
    return handled.value_or(false);
}

}  // namespace tessel
