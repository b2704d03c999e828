#pragma once
// The reminder: whenever the app leaves the foreground one local notification is scheduled to
// bring the player back; opening the app again cancels it. At most one is ever scheduled,
// because every scheduling cancels what was there first.
#include "core/Lifetime.h"
#include "services/Services.h"

namespace wickora {

class App;

class LocalNotification {
public:
    static constexpr const char* kAlert = "Help your country to rank up in Wickora World Cup.";
    static constexpr const char* kSound = "assets/sounds/trunn.mp3";

    explicit LocalNotification(App& app) : app_(app) {}
    LocalNotification(const LocalNotification&) = delete;
    LocalNotification& operator=(const LocalNotification&) = delete;

    // `new`: keeps the delay and listens to the application events, once however often called.
    void start(double intervalMinutes = 1);
    // Schedules the reminder that many minutes ahead.
    void sendLocalNotification(double minutes = 5);
    void onSystemEvent(const tessel::SystemEvent& event);

    double intervalMinutes() const { return timeIntervalMin_; }
    bool isListener() const { return isListener_; }

private:
    App& app_;
    double timeIntervalMin_ = 1;
    bool isListener_ = false;
    tessel::Lifetime life_;  // the event listener goes with the module
};

}  // namespace wickora
