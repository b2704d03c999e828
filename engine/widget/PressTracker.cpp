/*
 * Runs a press from touch-down to lift or cancel, holding only whether one is active and which
 * touch began it. Each phase updates that state and the look through showPressed, then goes to
 * report, except a lift outside, which ends silently.
 */
#include "widget/PressTracker.h"

#include "display/Stage.h"

namespace tessel {

std::optional<bool> PressTracker::handle(DisplayObject& button, const DisplayObject& area, const TouchEvent& e,
                                         const ShowPressed& showPressed, const Report& report) {
    auto keep = button.weak_from_this().lock();  // a callback may remove the button
    const bool inside = area.contentBounds().contains(e.x, e.y);
    PressStep step;
    switch (e.phase) {
        case TouchPhase::Began:
            if (Stage* s = button.stage()) s->setFocus(&button, e.id);
            pressed_ = true;
            touchId_ = e.id;
            showPressed(true);
            step = {PressPhase::Press, true};
            break;
        case TouchPhase::Moved:
            if (!pressed_) return std::nullopt;
            showPressed(inside);
            step = {PressPhase::Moved, inside};
            break;
        case TouchPhase::Ended:
            if (!pressed_) return std::nullopt;
            end(button, showPressed);
            // The press has already ended, so the touch counts as handled although no release is
            // reported.
            if (!inside) return true;
            step = {PressPhase::Release, true};
            break;
        case TouchPhase::Cancelled:
            if (!pressed_) return std::nullopt;
            end(button, showPressed);
            step = {PressPhase::Cancelled, false};
            break;
    }
    return report(step);
}

void PressTracker::abandon(DisplayObject& button, const ShowPressed& showPressed) {
    if (pressed_) end(button, showPressed);
}

void PressTracker::end(DisplayObject& button, const ShowPressed& showPressed) {
    pressed_ = false;
    showPressed(false);
    // The stored id is used because abandon() has no touch event to take one from.
    if (Stage* s = button.stage()) s->clearFocus(touchId_);
}

}  // namespace tessel
