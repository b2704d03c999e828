#pragma once
// The press of a button, one state machine for every kind of button. Touch-down takes the touch
// focus, so the touch's later phases come here even outside the button; moving follows the
// finger in and out; lifting inside releases, lifting outside or a cancel only ends the press.
//
// Order within each phase: the press state and the pressed look change, a press that ends gives
// up the touch focus, and only then is the button's owner told. A callback thus finds the press
// settled and may remove the button, take the focus for something else or throw without leaving
// a stuck press. The button is kept alive until the callback returns.
#include <functional>
#include <optional>

#include "display/DisplayObject.h"

namespace tessel {

enum class PressPhase { Press, Moved, Release, Cancelled };

struct PressStep {
    PressPhase phase = PressPhase::Press;
    bool inside = true;  // the finger is within the button's area
};

class PressTracker {
public:
    using ShowPressed = std::function<void(bool pressed)>;
    // Answers whether the touch was handled.
    using Report = std::function<bool(const PressStep& step)>;

    // One touch phase on `button`, which takes the focus; `area` decides inside and outside.
    // Answers nothing when the phase belongs to no press of this tracker (a move or lift of a
    // touch that went down elsewhere); else what report answered, or true when a press ended
    // unreported (lifted outside).
    std::optional<bool> handle(DisplayObject& button, const DisplayObject& area, const TouchEvent& e,
                               const ShowPressed& showPressed, const Report& report);
    // Ends a press without telling anyone (the button was disabled).
    void abandon(DisplayObject& button, const ShowPressed& showPressed);
    bool isPressed() const { return pressed_; }

private:
    void end(DisplayObject& button, const ShowPressed& showPressed);

    bool pressed_ = false;
    int touchId_ = 0;
};

}  // namespace tessel
