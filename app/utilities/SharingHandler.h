#pragma once
// The share panel (global `sharingHandler`): slides up from the bottom with one button per
// service of the platform, and hands the chosen service the result message, the framed picture
// and the store link through the platform's share and mail dialogs.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "display/Group.h"

namespace wickora {

class App;
class Panel;

struct SharingOptions {
    std::function<void(const nlohmann::json&)> onCancel;  // {"value": true} whenever the panel closes
    bool isUserWin = false;
};

class SharingHandler {
public:
    static constexpr const char* kWinMessage = "Yahoo! I win the match in Wickora World Cup. Download & play.";
    static constexpr const char* kLossMessage = "Oh! I lost the match in Wickora World Cup but I really enjoy to play.";
    static constexpr const char* kSimulatorMessage =
        "This plugin is not supported on the Tessel Simulator, please build for an iOS/Android device or the Xcode "
        "simulator";
    static constexpr double kButtonWidth = 302, kButtonHeight = 31;

    explicit SharingHandler(App& app);
    ~SharingHandler();
    SharingHandler(const SharingHandler&) = delete;
    SharingHandler& operator=(const SharingHandler&) = delete;

    // Builds and shows the panel above every screen; answers an empty group for the caller's view.
    std::shared_ptr<tessel::Group> create(SharingOptions options = {});

    static const char* messageFor(bool isUserWin) { return isUserWin ? kWinMessage : kLossMessage; }
    static std::string mailBody(const std::string& message, const std::string& link) {
        return message + " Click the link: " + link;
    }
    // "facebook" or "twitter": the social dialog; "mail": the mail dialog. A service the platform
    // cannot serve gets the alert of the simulator or of a device.
    void share(const std::string& service, const std::string& message);

private:
    void addButtons(tessel::Group& panel, double panelHeight, const std::string& message);
    void press(const std::string& id, const std::string& message);

    App& app_;
    std::shared_ptr<Panel> panel_;
    std::weak_ptr<tessel::Group> layer_;  // the panel's own group above the screens
};

}  // namespace wickora
