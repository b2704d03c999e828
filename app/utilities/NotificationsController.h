#pragma once
// The push-notification controller. It registers the device (an installation on Apple devices,
// the user's device fields on Android), keeps the installation's badge and pushId up to date and
// turns each match push into an alert, a jump to the match or an update of the screen shown.
//
// It names no screen: screens connect to its signals in create(), bound to their lifetime, and
// answer or act there (the menu reloads its games, the match screen shows a completed match, the
// quiz holds pushes back).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Lifetime.h"
#include "core/Signal.h"
#include "services/Notifications.h"

namespace wickora {

class App;

struct RemoteRegistrationOptions {
    std::optional<std::string> token;          // a registration event's device token
    std::optional<std::string> userId;         // Android: the user whose record gets the token
    std::function<void(const nlohmann::json&)> callBack;  // Android: the user record was updated
};

class NotificationsController {
public:
    static constexpr int kSilentRetries = 3;
    static constexpr const char* kNoToken =
        "Opps, we are unable to register your device. Push notification will not support for this app. Please allow "
        "permission from settings.";
    static constexpr const char* kRegisterOffline =
        "oh, It seams that internet connection is offline, please connect inernet and retry";
    static constexpr const char* kNotConfigured = "Opps, It seams that push notifications are not configure plaese try again.";
    static constexpr const char* kDebugText = "It is code generated Notification";

    explicit NotificationsController(App& app);
    NotificationsController(const NotificationsController&) = delete;
    NotificationsController& operator=(const NotificationsController&) = delete;

    // The callBack, when owner is given, is dropped once the owner has ended.
    void remoteRegistration(RemoteRegistrationOptions options = {}, const tessel::Lifetime* owner = nullptr);
    // Binds the installation to the user (sign-in) or to nobody (sign-out), and clears the badge.
    void updateInstallationForUserId(std::optional<std::string> userId = std::nullopt);
    void notificationListener(const tessel::NotificationEvent& notice);
    // The notification the app was launched from, if any (every launch resets the badge).
    void notificationRecievedFromOutSide(const std::optional<tessel::NotificationEvent>& launchNotification);
    void badgeReset();

    std::optional<std::string> objectId;           // this device's installation
    std::optional<tessel::NotificationEvent> event;  // the platform's last registration event

    // The screen shown answers true to hold a push of this type back (search, countdown, quiz).
    tessel::ConsumableSignal<const std::string&> holdsPush;
    // An opponent joined the player's waiting match; a running search answers true and opens it.
    tessel::ConsumableSignal<const std::optional<std::string>&> matchJoined;
    // The player's games changed: the menu reloads its list.
    tessel::Signal<> gamesChanged;
    // A completed match, fetched after its push: the match screen shows the result.
    tessel::Signal<const nlohmann::json&> matchCompleted;

private:
    struct Registration;
    void onPlatformEvent(const tessel::NotificationEvent& e);
    void sendRegistration(const std::shared_ptr<Registration>& attempt);
    void registrationFailed(const std::shared_ptr<Registration>& attempt, const nlohmann::json& record);
    bool heldBack(const std::string& type);
    void actOn(const std::string& type, const tessel::NotificationEvent& notice, const std::optional<std::string>& matchId);
    void askToPlay(const std::string& message, std::vector<std::string> buttons, const std::optional<std::string>& matchId,
                   const char* function);
    void showCompletedMatch(const std::optional<std::string>& matchId);
    void openMatch(const std::string& matchId, const char* function);

    App& app_;
    std::optional<RemoteRegistrationOptions> pending_;  // a simulator's registration waiting for its token
    tessel::Lifetime life_;  // the platform's listeners go with the controller
};

}  // namespace wickora
