/*
 * Keeps three things in step: the switch's state, the picture shown and the app's sound. Touches
 * and outside callers both go through setState, which writes all three, while the constructor just
 * reads the current sound setting, so building the switch does not change the sound.
 */
#include "utilities/OnOffButton.h"

#include <charconv>

#include "App.h"

namespace wickora {

OnOffButton::OnOffButton(App& app, const OnOffButtonOptions& options) : app_(app) {
    const auto& dirs = app.engine.directories();
    on_ = &add<tessel::Image>(dirs, options.onImageFile, tessel::BaseDir::Resource, options.width, options.height);
    off_ = &add<tessel::Image>(dirs, options.offImageFile, tessel::BaseDir::Resource, options.width, options.height);
    off_->setVisible(false);
    state = app.SOUND.getSound() ? 1 : 0;
    on_->setVisible(state == 1);
    off_->setVisible(state == 0);
    addTouchListener([this](const tessel::TouchEvent& touch) {
        // A finger lifted outside the picture leaves the switch alone; 1 - state turns 1 into 0
        // and 0 into 1.
        if (touch.phase == tessel::TouchPhase::Ended && contentBounds().contains(touch.x, touch.y)) setState(1 - state);
        return true;
    });
}

void OnOffButton::setState(int value) {
    if (value != 0 && value != 1) return;
    state = value;
    on_->setVisible(value == 1);
    off_->setVisible(value == 0);
    if (value == 1) {
        app_.SOUND.soundOn();
    } else {
        app_.SOUND.soundOff();
    }
}

void OnOffButton::setState(const std::string& value) {
    int number = -1;
    const char* end = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(value.data(), end, number);
    // The whole text must be a number: "1x" stops before the end and an empty text gives an error,
    // so both are ignored. "2" parses, but the other overload refuses it.
    if (ec == std::errc{} && ptr == end) setState(number);
}

}  // namespace wickora
