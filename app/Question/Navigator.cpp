/*
 * Puts a next button and an explanation pop-up into one group, both hidden at first. show and hide
 * act on the whole group, while showDetails and hideDetails act on the pop-up alone, so it is seen
 * only while the group is visible too. Touches on either button go through the same utility
 * handler with that button's own parts.
 */
#include "Question/Navigator.h"

#include "App.h"
#include "display/Image.h"
#include "display/Text.h"

namespace wickora {

namespace {
constexpr double kPopupWidth = 300, kPopupHeight = 250;
}

Navigator::Navigator(App& app, NavigatorOptions options) : app_(app) {
    const auto& dirs = app_.engine.directories();
    auto& next = add<tessel::Image>(dirs, "assets/images/next_btn.png", tessel::BaseDir::Resource, 49, 21);
    next.id = "next";
    next.setPosition(app_._W - kRightInset, 0);
    next_ = &next;
    // Shared with the touch listener, which keeps the handlers alive; the button itself is held
    // weakly, since a strong pointer would form a cycle through its own listener.
    nextParts_ = std::make_shared<HomeMadeButton>();
    nextParts_->object = next.weak();
    nextParts_->onRelease = std::move(options.next.onRelease);
    nextParts_->onPress = std::move(options.next.onPress);
    nextParts_->onEvent = std::move(options.next.onEvent);
    next.addTouchListener([&app, parts = nextParts_](const tessel::TouchEvent& e) {
        return app.utility.buttonTouchHandle(*parts, e);
    });

    // The explanation pop-up, hidden until asked for.
    auto& details = add<tessel::Group>();
    details_ = &details;
    auto& popup = details.add<tessel::Image>(dirs, "assets/images/popup.png", tessel::BaseDir::Resource, kPopupWidth,
                                             kPopupHeight);
    popup.setPosition(app_._w, 0);
    auto& text = details.add<tessel::Text>(app_.engine.textMeasurer(), 
        options.info.text,
        tessel::TextStyle{.font = app_.FONT1, .fontSize = 14, .wrapWidth = kPopupWidth - 40,
                          .align = tessel::TextAlign::Center});
    text.setColor(tessel::Color::white());
    text.setPosition(app_._w, 0);
    app_.utility.stringFontSize(text, kPopupHeight - 50);
    auto& close = details.add<tessel::Image>(dirs, "assets/images/cross_btn.png");
    close.id = "detailsClose";
    // Sits 15 inside the top right corner: with _w at 160 that is x 295, y -110.
    close.setPosition(app_._w + kPopupWidth / 2 - 15, -kPopupHeight / 2 + 15);
    closeParts_ = std::make_shared<HomeMadeButton>();
    closeParts_->object = close.weak();
    closeParts_->onRelease = [this](const ButtonEvent&) {
        hideDetails();
        return true;
    };
    close.addTouchListener([&app, parts = closeParts_](const tessel::TouchEvent& e) {
        return app.utility.buttonTouchHandle(*parts, e);
    });
    details.setVisible(false);

    setVisible(false);
}

void Navigator::show() { setVisible(true); }
void Navigator::hide() { setVisible(false); }

void Navigator::showDetails() {
    // The pop-up's y is relative to the group: a navigator at 400 with _h at 240 gives -160.
    details_->setY(app_._h - y());  // centred on the screen, wherever the navigator sits
    details_->setVisible(true);
    details_->toFront();
}

void Navigator::hideDetails() { details_->setVisible(false); }

}  // namespace wickora
