#pragma once
// The sign-in screen: user name and password, validated, sent to the backend, then the device
// hand-over; its link opens the password-reset overlay.
#include <memory>
#include <optional>
#include <string>

#include "display/Shapes.h"
#include "native/NativeUI.h"
#include "scene/SceneManager.h"
#include "utilities/DeviceHandOver.h"

namespace wickora {

class App;
class TouchBlocker;

// The first failing check's message, or nothing when both texts may be sent.
std::optional<std::string> validateSignIn(const std::string& username, const std::string& password);

class SignIn final : public tessel::Scene {
public:
    static constexpr double kFrameWidth = 290, kFrameHeight = 25;
    static constexpr double kSendDelayMs = 100;
    explicit SignIn(App& app);
    void create(const tessel::SceneEvent& event) override;
    void hide(const tessel::SceneEvent& event) override;

    bool mayBeSent() const { return allowSending_; }
    DeviceHandOver& handOver() { return *handOver_; }

private:
    std::shared_ptr<tessel::TextField> makeField(double y, const std::string& id, const std::string& placeholder);
    void onInput(tessel::TextField& field, const tessel::TextInputEvent& e);
    void send();
    void showFields(bool on);
    void removeFocus();
    void setDismissable(bool on);

    App& app_;
    std::unique_ptr<DeviceHandOver> handOver_;
    std::shared_ptr<tessel::TextField> username_, password_;
    tessel::Rect* dismissArea_ = nullptr;
    bool allowSending_ = true;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // replies after the screen is gone do nothing
};

}  // namespace wickora
