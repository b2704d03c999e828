/*
 * Carries a log-in reply through a chain of asynchronous replies and alerts to stored credentials.
 * complete() fills the credentials and reaches handOver(), directly or after the player's Yes.
 * From there Android goes through remote registration, while other platforms bind the installation
 * and, unless the options skip it, update the user. The steps share the credentials and the
 * attempt counter, so the credentials must be filled before handOver() runs. Only finish() stores
 * them, so a refusal or failure on the way saves nothing.
 */
#include "utilities/DeviceHandOver.h"

#include "App.h"
#include "utilities/records.h"

namespace wickora {

namespace {

constexpr int kOfflineCode = -1;

// A record without a usable code counts as 0, so it is not taken for the offline case.
int codeOf(const Json& record) { return records::intOf(record.value("code", Json())).value_or(0); }

}  // namespace

void DeviceHandOver::showFields() {
    if (options_.showFields) options_.showFields();
}

// The alert event is not looked at, so onClose runs whatever it reports; the Retry alerts rely on
// this to go on.
void DeviceHandOver::alert(const std::string& message, const std::string& button, std::function<void()> onClose) {
    app_.utility.showAlert("Wickora", message, {button}, [onClose](const tessel::AlertEvent&) {
        if (onClose) onClose();
    }, &life_);
}

void DeviceHandOver::complete(const Json& record, const std::optional<std::string>& countryName) {
    // One arm of the conditional is a temporary, so user is a copy kept alive by the reference,
    // not a view into record.
    const Json& user = record.contains("response") ? record["response"] : Json::object();
    // A successful reply without a session token is no log-in either: it falls through to the
    // alert below with the wrong-login text.
    if (isSuccess(record) && user.is_object() && user.contains("sessionToken")) {
        Credentials c;
        c.sessionToken = records::textField(user, "sessionToken");
        c.userObjId = records::textField(user, "objectId");
        c.userName = records::textField(user, "username");
        c.name = records::textField(user, "name");
        c.email = records::textField(user, "email");
        c.countryName = countryName ? countryName : records::textField(user, "countryName");
        if (user.contains("image") && !user["image"].is_null()) c.userImage = user["image"];
        c.installationId = records::textField(user, "installationId");
        c.deviceToken = records::textField(user, "deviceToken");
        c.multiplier = user.contains("multiplier") && user["multiplier"].is_array() ? user["multiplier"] : Json::array();
        c.userPhotoTag = records::intOf(user.value("photoTag", Json())).value_or(options_.defaultPhotoTag);
        credentials = c;
        if (credentials.installationId || credentials.deviceToken) {
            app_.utility.showAlert("Wickora", kOtherDeviceQuestion, {"Yes", "No"}, [this](const tessel::AlertEvent& e) {
                // Only a click with index 1, the Yes button, goes on; No and any other event take
                // the path below.
                if (e.action == tessel::AlertEvent::Action::Clicked && e.index == 1) return handOver();
                showFields();  // nothing is stored: the player stays a guest
            }, &life_);
        } else {
            handOver();
        }
        return;
    }
    showFields();
    alert(!isSuccess(record) && codeOf(record) == kOfflineCode ? kOffline : kWrongLogin, "OK");
}

void DeviceHandOver::handOver() {
    const std::string userId = credentials.userObjId.value_or("");
    if (app_.device.isAndroid) {
        // The callback finishes whatever its reply holds, and clears the installation id first so
        // that it is not stored with the credentials.
        app_.notification.remoteRegistration(RemoteRegistrationOptions{.userId = userId, .callBack = [this](const Json&) {
            app_.activityIndicator.stop();
            credentials.installationId.reset();
            finish();
        }}, &life_);
        return;
    }
    // Without an object id there is no installation to bind, so the hand-over ends here.
    if (!app_.notification.objectId) {
        showFields();
        alert(kNoPushRegistration, "OK");
        return;
    }
    updateInstallation();
}

void DeviceHandOver::updateInstallation() {
    // A repeated attempt comes back here with the indicator still running, so it is started only
    // when idle.
    if (!app_.activityIndicator.isPlaying) app_.activityIndicator.play({.enableText = true, .text = options_.caption});
    const std::string installation = app_.notification.objectId.value_or("");
    app_.parse.updateInstallation(installation, Json{{"pushId", credentials.userObjId.value_or("")}}, [this](const Json& r) {
        if (isSuccess(r)) {
            // The user update counts its attempts with the same counter, so it has to start from 1
            // again.
            counter = 1;
            if (options_.updateUserDevice) return updateUserDevice();
            app_.activityIndicator.stop();
            return finish();
        }
        // Being offline ends the step at once and does not use up an attempt.
        if (codeOf(r) == kOfflineCode) {
            app_.activityIndicator.stop();
            return alert(kOffline, "Retry", [this] { handOver(); });
        }
        // Starting from 1, two failures raise the counter to 2 and 3 and try again; the third
        // raises it to 4, past the limit, and gives up. The reset below gives Retry three new
        // attempts.
        if (++counter <= kMaxAttempts) return handOver();
        app_.activityIndicator.stop();
        counter = 1;
        alert(kPushNotConfigured, "Retry", [this] { handOver(); });
    }, &life_);
}

void DeviceHandOver::updateUserDevice() {
    if (!app_.activityIndicator.isPlaying) app_.activityIndicator.play({.enableText = true, .text = "Signing in"});
    const Json update{{"installationId", app_.notification.objectId.value_or("")}, {"userDevice", nullptr}, {"deviceToken", nullptr}};
    app_.parse.updateUser(credentials.userObjId.value_or(""), update, [this](const Json& r) {
        if (isSuccess(r)) {
            app_.activityIndicator.stop();
            counter = 1;
            return finish();
        }
        if (codeOf(r) == kOfflineCode) {
            app_.activityIndicator.stop();
            showFields();
            // By now the installation is bound, so Retry repeats just the user update and not the
            // whole hand-over.
            return alert(kOffline, "Retry", [this] { updateUserDevice(); });
        }
        if (++counter <= kMaxAttempts) return updateUserDevice();
        showFields();
        app_.activityIndicator.stop();
        counter = 1;
        alert(kPushNotConfigured, "Retry", [this] { updateUserDevice(); });
    }, &life_);
}

void DeviceHandOver::finish() {
    app_.parse.saveUserCredentials(credentials);
    app_.engine.scenes().gotoScene(options_.nextScene, tessel::SceneOptions{.effect = tessel::SceneEffect::Fade, .timeMs = 150});
}

}  // namespace wickora
