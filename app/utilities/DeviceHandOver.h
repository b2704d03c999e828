#pragma once
// What both sign-in paths do with a log-in reply: fill the credentials record, ask the
// other-device question when the account is bound to another device, and hand the account's
// pushes over to this device before the credentials are stored. SignIn keeps one per visit,
// LoginButtonsHandler one for the app run.
#include <functional>
#include <optional>
#include <string>

#include "core/Lifetime.h"
#include "utilities/restlink.h"

namespace wickora {

class App;

struct HandOverOptions {
    std::string nextScene = "MenuScene";
    int defaultPhotoTag = 1;  // when the reply carries none: 1 for SignIn, 0 on the social path
    // SignIn shows its text fields again whenever an attempt ends or stops for an alert.
    std::function<void()> showFields;
    // The busy caption while the installation is bound.
    std::string caption = "Signing in";
    // A new account already carries this device's installation: no user update follows.
    bool updateUserDevice = true;
};

class DeviceHandOver {
public:
    static constexpr const char* kOtherDeviceQuestion =
        "It seams you are Sign In on another device. Do you want to receive notifications on this device.";
    static constexpr const char* kOffline =
        "oh, It seams that internet connection is offline, please connect inernet and retry";
    static constexpr const char* kWrongLogin = "Something is wrong. Please enter your correct username and password.";
    static constexpr const char* kPushNotConfigured =
        "Opps, It seams that push notifications are not configure plaese try again.";
    static constexpr const char* kNoPushRegistration =
        "Opps, we are unable to register your device. Push notification will not support for this app. Please allow "
        "permission from settings.";
    static constexpr int kMaxAttempts = 3;

    DeviceHandOver(App& app, HandOverOptions options) : app_(app), options_(std::move(options)) {}

    // The log-in completion, after the caller stopped its busy indicator. countryName replaces
    // the reply's when given (the country just chosen on the social path).
    void complete(const Json& record, const std::optional<std::string>& countryName = {});
    void handOver();

    Credentials credentials;
    int counter = 1;

private:
    void updateInstallation();
    void updateUserDevice();
    void finish();
    void showFields();
    void alert(const std::string& message, const std::string& button, std::function<void()> onClose = {});

    App& app_;
    HandOverOptions options_;
    tessel::Lifetime life_;  // replies and alerts that come after the hand-over is gone do nothing
};

}  // namespace wickora
