// The utilities that work on the display: button touches, touch blockers, the sliding panel,
// text fitting and picture fitting.
#include "App.h"
#include "display/Shapes.h"
#include "display/Stage.h"
#include "utilities/utilities.h"

namespace wickora {

namespace {

void showLook(const std::weak_ptr<tessel::DisplayObject>& look, bool on) {
    if (auto l = look.lock()) l->setVisible(on);
}

// The general callback wins, and the specific one is used only when it is not set. Without either,
// answer keeps the value it came with.
bool call(const ButtonCallback& primary, const ButtonCallback& fallback, ButtonEvent& e, bool& answer) {
    const ButtonCallback& cb = primary ? primary : fallback;
    if (!cb) return false;
    answer = cb(e);
    return true;
}

}  // namespace

// The press itself is the tracker's: looks and focus change before any callback is told.
bool Utilities::buttonTouchHandle(HomeMadeButton& button, const tessel::TouchEvent& touch) {
    // A button whose body has gone still reports the touch as handled, but no look changes and no
    // callback runs.
    auto object = button.object.lock();
    if (!object) return true;
    ButtonEvent e;
    e.touch = touch;
    e.target = &button;
    auto showPressed = [&button](bool pressed) {
        showLook(button.defaultLook, !pressed);
        showLook(button.overLook, pressed);
    };
    // Translates the tracker's steps into phase names for the callbacks. A button with onEvent
    // gets all of them there, and its onPress, onDrag and onRelease are then not called.
    auto report = [&button, &e](const tessel::PressStep& step) {
        bool answer = true;
        switch (step.phase) {
            case tessel::PressPhase::Press:
                e.phase = "press";
                call(button.onEvent, button.onPress, e, answer);
                break;
            case tessel::PressPhase::Moved:
                // Told on every move that is outside the button, so it can come several times in
                // one press, and before the "moved" callback.
                if (!step.inside && button.onFocusLost) button.onFocusLost();
                e.phase = "moved";
                call(button.onEvent, button.onDrag, e, answer);
                break;
            case tessel::PressPhase::Release:
                e.phase = "release";
                call(button.onEvent, button.onRelease, e, answer);
                break;
            case tessel::PressPhase::Cancelled: break;
        }
        return answer;
    };
    // If the tracker gives no answer, the touch counts as handled.
    return button.press.handle(*object, *object, touch, showPressed, report).value_or(true);
}

// The parent group owns the rectangle and the blocker keeps a weak pointer, so the other methods
// do nothing to it once the group has removed it.
TouchBlocker::TouchBlocker(tessel::Group& parent, double width, double height, std::function<void()> handler) {
    auto& rect = parent.add<tessel::Rect>(width, height);
    rect.setPosition(width / 2, height / 2);
    rect.setAlpha(0);  // invisible and, until enabled, not touchable
    rect.addTouchListener([handler](const tessel::TouchEvent& e) {
        if (handler && e.phase == tessel::TouchPhase::Ended) handler();
        return true;
    });
    rect.addTapListener([](const tessel::TapEvent&) { return true; });
    rect_ = rect.weak<tessel::Rect>();
}

void TouchBlocker::enable() {
    enabled_ = true;
    if (auto r = rect_.lock()) {
        r->setHitTestable(true);
        // Objects added to the parent after the blocker would otherwise lie above it and still
        // take touches.
        r->toFront();
    }
}

void TouchBlocker::disable() {
    enabled_ = false;
    if (auto r = rect_.lock()) r->setHitTestable(false);
}

void TouchBlocker::destroy() {
    enabled_ = false;
    if (auto r = rect_.lock()) r->removeSelf();
}

std::shared_ptr<TouchBlocker> Utilities::makeModal(std::function<void()> handler) {
    // Attached to the stage's root, not to a scene, so it stays until destroy() is called or the
    // root lets it go.
    return std::make_shared<TouchBlocker>(app_.engine.stage().root(), app_._W, app_._H, std::move(handler));
}

// Swallows touches and taps on the object itself, so that they do not pass to what lies behind it.
void Utilities::makeItModal(tessel::DisplayObject& object) {
    object.setHitTestable(true);
    object.addTouchListener([](const tessel::TouchEvent&) { return true; });
    object.addTapListener([](const tessel::TapEvent&) { return true; });
}

// Works out two centre positions, at rest just outside the content and shown just inside it. On
// 320 by 480 content a "bottom" panel has the default height 480 / 3 = 160, rests at y = 480 + 80
// = 560 and is shown at y = 480 - 80 = 400. An unknown location behaves as "top".
Panel::Panel(App& app, tessel::Group& parent, PanelOptions options) : app_(app), options_(std::move(options)) {
    const double W = app.engine.stage().contentWidth(), H = app.engine.stage().contentHeight();
    const bool vertical = options_.location == "top" || options_.location == "bottom";
    width_ = options_.width.value_or(vertical ? W : W / 3);
    height_ = options_.height.value_or(vertical ? H / 3 : H);
    if (options_.location == "bottom") {
        restX_ = shownX_ = W / 2;
        restY_ = H + height_ / 2;
        shownY_ = H - height_ / 2;
    } else if (options_.location == "left") {
        restY_ = shownY_ = H / 2;
        restX_ = -width_ / 2;
        shownX_ = width_ / 2;
    } else if (options_.location == "right") {
        restY_ = shownY_ = H / 2;
        restX_ = W + width_ / 2;
        shownX_ = W - width_ / 2;
    } else {
        restX_ = shownX_ = W / 2;
        restY_ = -height_ / 2;
        shownY_ = height_ / 2;
    }
    // The dimming layer is added before the container, so the panel's content is drawn above it.
    auto& layer = parent.add<tessel::Rect>(W, H);
    layer.setPosition(W / 2, H / 2);
    layer.setFill(tessel::Color::black(0.75));
    layer.setVisible(false);
    layer_ = layer.weak<tessel::Rect>();
    auto& panel = parent.add<tessel::Container>(width_, height_);
    panel.setPosition(restX_, restY_);
    panel_ = panel.weak<tessel::Container>();
}

// Null once the container has been destroyed. The pointer does not keep it alive, so it should be
// fetched when needed and not stored.
tessel::Container* Panel::container() const { return panel_.lock().get(); }

// completeState_ changes only when the tween ends, so during a slide it still names the previous
// state. The end is noticed only for a Panel held by a shared_ptr, as newPanel makes it; otherwise
// weak_from_this is empty.
void Panel::slide(double x, double y, tessel::easing::Fn easing, const char* endState) {
    auto panel = panel_.lock();
    if (!panel) return;
    tessel::TweenSpec tweenSpec;
    tweenSpec.timeMs = options_.speed;
    tweenSpec.easing = easing;
    tweenSpec.x = x;
    tweenSpec.y = y;
    // The panel's objects own the tween; the panel itself may be dropped by then.
    std::weak_ptr<tessel::Container> weakPanel = panel_;
    tweenSpec.onComplete = [weakPanel, self = weak_from_this(), state = std::string(endState)] {
        auto owner = self.lock();
        if (!owner || weakPanel.expired()) return;
        owner->completeState_ = state;
        if (owner->options_.onComplete) owner->options_.onComplete();
    };
    app_.engine.transitions().to(panel, tweenSpec);
}

void Panel::show() {
    app_.SOUND.play("swipeSound");
    if (options_.onCall) options_.onCall(false);
    slide(shownX_, shownY_, options_.inEasing, "shown");
    if (auto layer = layer_.lock()) {
        layer->setVisible(true);
        // The listener is added on the first show only; adding it each time would make one touch
        // call hide() several times.
        if (!layerListening_) {
            layerListening_ = true;
            layer->addTouchListener([self = weak_from_this()](const tessel::TouchEvent& e) {
                auto panel = self.lock();
                if (panel && e.phase == tessel::TouchPhase::Ended) panel->hide();
                return true;
            });
        }
    }
}

void Panel::hide() {
    // The sound is not started again while its channel is still playing, as when a panel is closed
    // right after it was opened.
    if (!app_.engine.platform().audio().isActive(app_.SOUND.getChannel("swipeSound"))) app_.SOUND.play("swipeSound");
    if (options_.onCall) options_.onCall(true);
    slide(restX_, restY_, options_.outEasing, "hidden");
    // The dimming goes at once, while the panel is still sliding out.
    if (auto layer = layer_.lock()) layer->setVisible(false);
}

std::shared_ptr<Panel> Utilities::newPanel(tessel::Group& parent, PanelOptions options) {
    return std::make_shared<Panel>(app_, parent, std::move(options));
}

// Shrinks the text itself one point at a time, measuring again after each step, and returns the
// size reached. From 2.5 the steps are 1.5 and then 1, the floor, where the text may still be too
// high. Text that fits is left alone.
double Utilities::stringFontSize(tessel::Text& text, double maxHeight) const {
    double size = text.style().fontSize;
    while (text.height() > maxHeight && size > 1) {
        size = std::max(1.0, size - 1);
        text.setFontSize(size);
    }
    return size;
}

double Utilities::stringFontSizeWithWidth(tessel::Text& text, double maxWidth) const {
    double size = text.style().fontSize;
    while (text.width() > maxWidth && size > 1) {
        size = std::max(1.0, size - 1);
        text.setFontSize(size);
    }
    return size;
}

// Starts from the height and falls back to the width if that would be too wide. A 400 by 200
// picture in 100 by 100 gives 100 / 200 = 0.5, but 400 * 0.5 = 200 is too wide, so the factor
// becomes 100 / 400 = 0.25. The same factor on both axes keeps the proportions.
void Utilities::fitImage(tessel::DisplayObject& picture, double maxWidth, double maxHeight, bool mayEnlarge) const {
    const double w = picture.width(), h = picture.height();
    // A picture without a size would cause a division by zero.
    if (w <= 0 || h <= 0) return;
    double factor = maxHeight / h;
    if (w * factor > maxWidth) factor = maxWidth / w;
    if (!mayEnlarge && factor > 1) return;
    picture.setScale(picture.xScale() * factor, picture.yScale() * factor);
}

tessel::Image& Utilities::addBackground(tessel::Group& parent, double width, double height) const {
    auto& background = parent.add<tessel::Image>(app_.engine.directories(), "assets/images/bg.png", tessel::BaseDir::Resource,
                                                  width, height);
    background.setPosition(app_._w, app_._h);
    return background;
}

}  // namespace wickora
