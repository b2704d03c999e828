#pragma once
// The password-reset overlay "utilities.ForgotPassword": one e-mail field, "Done" asks the
// backend to mail a reset link, "Cancel" closes. Its alerts are titled "Alert".
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "native/NativeUI.h"
#include "scene/SceneManager.h"

namespace wickora {

class App;

inline constexpr const char* kForgotPasswordScene = "utilities.ForgotPassword";

struct ForgotPasswordOptions {
    std::function<void()> callback;  // when the overlay closes
    std::string text;                // the e-mail filled in at the start
};

class ForgotPassword final : public tessel::Scene {
public:
    static constexpr const char* kSent =
        "Instructions to reset your password have been sent to the email you have provided";
    static constexpr const char* kOffline =
        "The Internet connection appears to be offline, please connect Inernet and retry";
    static constexpr const char* kEmpty = "Please enter an email";

    ForgotPassword(App& app, ForgotPasswordOptions options) : app_(app), options_(std::move(options)) {}
    void create(const tessel::SceneEvent& event) override;
    void hide(const tessel::SceneEvent& event) override;

private:
    bool validate();
    void done();
    void close();
    void alert(const std::string& message, std::function<void()> onClose = {});

    App& app_;
    ForgotPasswordOptions options_;
    std::shared_ptr<tessel::TextField> email_;
    bool requesting_ = false;
    bool closed_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

void showForgotPassword(App& app, ForgotPasswordOptions options);

}  // namespace wickora
