#pragma once
// The push-notification controller. It keeps this device's installation id from the session
// store and handles the match pushes the random search and the match screen wait for: MatchJoined
// ends a waiting search, MatchCompleted updates a shown match screen. Pushes are held back during
// a search, the start countdown and the quiz. Registration and the other push types come with
// the push work.
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Signal.h"
#include "services/Notifications.h"

namespace wickora {

class App;

struct RemoteRegistrationOptions {
    std::optional<std::string> userId;                       // the signed-in user (Android)
    std::function<void(const nlohmann::json&)> callBack;     // the Android user record was updated
};

class NotificationsController {
public:
    explicit NotificationsController(App& app);
    ~NotificationsController();
    NotificationsController(const NotificationsController&) = delete;
    NotificationsController& operator=(const NotificationsController&) = delete;

    void notificationListener(const tessel::NotificationEvent& event);
    // Binds this device for pushes: on Android the user record gets the device token.
    void remoteRegistration(const RemoteRegistrationOptions& options = {});
    // The installation's pushId becomes this user, or null without one.
    void updateInstallationForUserId(const std::optional<std::string>& userId = {});

    std::optional<std::string> objectId;  // this device's installation
    std::optional<tessel::NotificationEvent> registrationEvent;  // the last registration

private:
    bool heldBack(const std::string& type) const;
    void matchJoined(const std::optional<std::string>& matchId);
    void matchCompleted(const tessel::NotificationEvent& event, const std::optional<std::string>& matchId);
    void reloadMenu();

    App& app_;
    tessel::ListenerId listener_ = 0;
};

}  // namespace wickora
