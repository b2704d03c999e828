/*
 * Reacts to the app's system events by clearing the scheduled local notifications and, unless the
 * event is a start or a resume, scheduling a new reminder. start() has to run first: it makes the
 * subscription and sets the delay that onSystemEvent uses.
 */
#include "utilities/LocalNotification.h"

#include "App.h"

namespace wickora {

void LocalNotification::start(double intervalMinutes) {
    timeIntervalMin_ = intervalMinutes;
    // A repeated call only changes the delay, which is read at the next event; a second listener
    // is not connected.
    if (isListener_) return;
    isListener_ = true;
    app_.engine.events().system.connect([this](const tessel::SystemEvent& event) { onSystemEvent(event); }, &life_);
}

void LocalNotification::sendLocalNotification(double minutes) {
    // The delay is passed in seconds, so an interval of 1 minute becomes 60.
    app_.engine.platform().push().scheduleLocal({.delaySeconds = minutes * 60,
                                                 .alert = kAlert,
                                                 .sound = kSound,
                                                 .badge = 0,
                                                 .custom = {{"msg", "Reminder"}}});
}

void LocalNotification::onSystemEvent(const tessel::SystemEvent& event) {
    using Type = tessel::SystemEvent::Type;
    auto& push = app_.engine.platform().push();
    // Cancelling comes before the type is looked at, so two leaving events in a row still end with
    // one reminder.
    push.cancelAllLocal();
    // Back in the foreground: nothing to remind of. Any other event leaves it (or may).
    if (event.type == Type::ApplicationStart || event.type == Type::ApplicationResume) return;
    sendLocalNotification(timeIntervalMin_);
}

}  // namespace wickora
