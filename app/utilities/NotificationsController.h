#pragma once
// The push-notification controller. It keeps this device's installation id from the session
// store and handles the match pushes the random search and the match screen wait for: MatchJoined
// ends a waiting search, MatchCompleted updates a shown match screen. Pushes are held back during
// a search, the start countdown and the quiz. Registration and the other push types come with
// the push work.
#include <functional>
#include <optional>
#include <string>

#include "core/Lifetime.h"
#include "core/Signal.h"
#include "services/Notifications.h"

namespace wickora {

class App;

class NotificationsController {
public:
    explicit NotificationsController(App& app);
    NotificationsController(const NotificationsController&) = delete;
    NotificationsController& operator=(const NotificationsController&) = delete;

    void notificationListener(const tessel::NotificationEvent& event);

    std::optional<std::string> objectId;  // this device's installation

private:
    bool heldBack(const std::string& type) const;
    void matchJoined(const std::optional<std::string>& matchId);
    void matchCompleted(const tessel::NotificationEvent& event, const std::optional<std::string>& matchId);
    void reloadMenu();

    App& app_;
    tessel::Lifetime life_;  // the push listener goes with the controller
};

}  // namespace wickora
