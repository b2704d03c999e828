// The push controller's registration side: the platform's registration events, the installation
// (Apple) or the user's device fields (Android), the retries, and the badge resets.
#include "App.h"
#include "utilities/NotificationsController.h"

namespace wickora {

// The state of one remoteRegistration call, shared by its retries. The reply and alert callbacks
// hold it by shared_ptr, so it lives as long as a retry is still possible, and each retry sends
// the same token.
struct NotificationsController::Registration {
    RemoteRegistrationOptions options;
    std::string token;
    int failures = 0;  // this call's, never reset
};

// objectId is declared before app_ and so is initialised first, which is why it reads the
// parameter app and not the member.
NotificationsController::NotificationsController(App& app) : objectId(app.parse.getInstallationId()), app_(app) {
    auto& push = app_.engine.platform().push();
    // Both listeners are connected before registerForPush is called below, so a registration event
    // that follows at once is not missed.
    push.onNotification.connect([this](const tessel::NotificationEvent& e) { onPlatformEvent(e); }, &life_);
    app_.engine.events().system.connect(
        [this](const tessel::SystemEvent& e) {
            using Type = tessel::SystemEvent::Type;
            // Start, open and resume all clear the badge; a resume also reloads the games, which
            // may have changed while the app was in the background.
            if (e.type != Type::ApplicationStart && e.type != Type::ApplicationOpen && e.type != Type::ApplicationResume)
                return;
            badgeReset();
            if (e.type == Type::ApplicationResume) gamesChanged.emit();
        },
        &life_);
    // A phone asks for its token at every launch; a simulator only when a screen registers.
    if (!app_.device.isSimulator) push.registerForPush();
    // Runs on launches without a notification too, as the badge is reset on that path.
    notificationRecievedFromOutSide(app_.launchArgs.notification);
}

void NotificationsController::onPlatformEvent(const tessel::NotificationEvent& e) {
    if (e.type == tessel::NotificationEvent::Type::RemoteRegistration) {
        // Kept so that later calls, such as the one at sign-in, can use this token without asking
        // the platform again.
        event = e;
        RemoteRegistrationOptions options = pending_.value_or(RemoteRegistrationOptions{});
        // Taken out and cleared before going on, so the waiting options serve one event. On a
        // phone nothing waits, and the call goes on with empty options, hence without a user id.
        pending_.reset();
        options.token = e.token;
        remoteRegistration(std::move(options));
    } else if (e.type == tessel::NotificationEvent::Type::Remote) {
        notificationListener(e);
    }
}

void NotificationsController::remoteRegistration(RemoteRegistrationOptions options, const tessel::Lifetime* owner) {
    if (owner && options.callBack) {
        // The caller's callback is moved into the wrapper before the wrapper takes its place in
        // options. The owner is tested when the reply comes, not now, since a screen can end
        // during the request.
        options.callBack = [callBack = std::move(options.callBack), ref = tessel::OwnerRef(owner)](const Json& reply) {
            if (ref.alive()) callBack(reply);
        };
    }
    if (!event && !options.token && app_.device.isSimulator) {
        // The simulator's test token comes from its platform (the settings' token, or the one the
        // instance was started with); registration goes on when it arrives.
        pending_ = std::move(options);
        // pending_ holds a single call, so a second one made before the token arrives replaces the
        // first.
        app_.engine.platform().push().registerForPush();
        return;
    }
    auto attempt = std::make_shared<Registration>();
    // The platform's token wins over the one in the options. It must be read before the next line
    // moves the options away.
    attempt->token = event ? event->token : options.token.value_or("");
    attempt->options = std::move(options);
    // Reached on a phone when no registration event has come yet, or when the event carried no
    // token.
    if (attempt->token.empty()) {
        app_.utility.showAlert("Wickora", std::string(kNoToken), {"OK"});
        return;
    }
    sendRegistration(attempt);
}

// Sends one attempt; first tries and retries both pass through here. The device decides the
// target: an installation on Apple, the user's record on Android.
void NotificationsController::sendRegistration(const std::shared_ptr<Registration>& attempt) {
    auto& busy = app_.activityIndicator;
    busy.stop();
    busy.play({.enableText = true, .text = "Registering device"});
    if (app_.device.isApple) {
        const Json record{{"deviceType", "ios"}, {"deviceToken", attempt->token}, {"channels", Json::array({"push"})}};
        app_.parse.createInstallation(record, [this, attempt](const Json& reply) {
            if (!isSuccess(reply)) return registrationFailed(attempt, reply);
            app_.activityIndicator.stop();
            // The empty default makes a reply without a response object fall through the test
            // below, leaving the known installation id as it was.
            const Json response = reply.value("response", Json::object());
            if (response.contains("objectId") && response["objectId"].is_string()) {
                objectId = response["objectId"].get<std::string>();
                app_.parse.setInstallationId(objectId);
            }
        });
    } else if (app_.device.isAndroid && attempt->options.userId) {
        const Json fields{{"userDevice", "android"}, {"deviceToken", attempt->token}};
        app_.parse.updateUser(*attempt->options.userId, fields, [this, attempt](const Json& reply) {
            if (!isSuccess(reply)) return registrationFailed(attempt, reply);
            app_.activityIndicator.stop();
            // The callback runs on this branch alone, after the record was updated; Apple
            // registrations and failed attempts do not call it.
            if (attempt->options.callBack) attempt->options.callBack(reply);
        });
    } else {
        // Android before anyone signs in: the token goes to the user record at sign-in.
        busy.stop();
    }
}

// Chooses between a silent retry and asking the player. Code -1 is treated as offline: it is not
// counted and asks at once, because resending without a connection would just fail again.
void NotificationsController::registrationFailed(const std::shared_ptr<Registration>& attempt, const Json& record) {
    app_.activityIndicator.stop();
    // The alert event is ignored, so whatever answer the alert reports sends the attempt again.
    auto retry = [this, attempt](const tessel::AlertEvent&) { sendRegistration(attempt); };
    if (record.value("code", 0) == -1) {
        app_.utility.showAlert("Wickora", std::string(kRegisterOffline), {"Retry"}, retry);
        return;
    }
    // Failures 1, 2 and 3 resend silently and the fourth shows the alert, so four sends come
    // before the player is asked. The count is never reset, so after a Retry the next such failure
    // alerts straight away.
    if (++attempt->failures <= kSilentRetries) {
        sendRegistration(attempt);
        return;
    }
    app_.utility.showAlert("Wickora", std::string(kNotConfigured), {"Retry"}, retry);
}

void NotificationsController::badgeReset() {
    // The id is read again because the stored one may have changed since the last call. Without an
    // installation only the device's own badge is cleared.
    objectId = app_.parse.getInstallationId();
    app_.engine.platform().push().setBadge(0);
    if (objectId) app_.parse.updateInstallation(*objectId, Json{{"badge", 0}});
}

void NotificationsController::updateInstallationForUserId(std::optional<std::string> userId) {
    objectId = app_.parse.getInstallationId();
    app_.engine.platform().push().setBadge(0);
    // Signing out sends an explicit null rather than leaving the key out, so that the old user's
    // id is overwritten.
    if (objectId) app_.parse.updateInstallation(*objectId, Json{{"pushId", userId ? Json(*userId) : Json(nullptr)}});
}

// Feeds the launch notification through the same path as a live push, with the type forced to
// Remote. With none, the empty custom object makes the listener return right after the badge
// reset.
void NotificationsController::notificationRecievedFromOutSide(const std::optional<tessel::NotificationEvent>& launchNotification) {
    tessel::NotificationEvent e = launchNotification.value_or(tessel::NotificationEvent{});
    if (!launchNotification) e.custom = Json::object();
    e.type = tessel::NotificationEvent::Type::Remote;
    notificationListener(e);
}

}  // namespace wickora
