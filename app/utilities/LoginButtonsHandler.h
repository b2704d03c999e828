#pragma once
// The group of ways in: Facebook, Twitter, Sign Up and the "Sign In" link. The log-in screen
// and the engagement prompts place it; one handler per app run keeps the social path's
// credentials record, its hand-over counter and the country chosen last (`tempCountry`).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "display/Group.h"
#include "utilities/DeviceHandOver.h"
#include "utilities/newButton.h"

namespace wickora {

class App;

// The three buttons of the log-in screen; the prompts pass the same with width 280.
std::vector<NewButtonOptions> defaultLoginButtons(std::optional<double> width = {});

struct LoginButtonsOptions {
    std::string id = "logincontroller";
    double x = 0, y = 0;
    std::vector<NewButtonOptions> buttons = defaultLoginButtons();
};

// An invisible tap area whose release runs the shared button handling with this id.
tessel::Rect& addTapArea(App& app, tessel::Group& parent, const std::string& id, double width, double height,
                         ButtonCallback onRelease);

class LoginButtonsHandler {
public:
    static constexpr double kButtonGap = 45;
    explicit LoginButtonsHandler(App& app);

    // `new`: builds the buttons into a group added to parent; every button gets this handler's
    // release, whatever the options say.
    tessel::Group& create(tessel::Group& parent, LoginButtonsOptions options = {});

    // The country step once Facebook or Twitter has let the player in.
    void askCountry();
    DeviceHandOver& handOver() { return handOver_; }
    std::optional<std::string> tempCountry;

private:
    bool onRelease(const ButtonEvent& event);
    void onCountry(const std::string& country);
    void onSocialReply(const Json& record);

    App& app_;
    DeviceHandOver handOver_;
};

}  // namespace wickora
