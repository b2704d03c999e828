#pragma once
// The splash screen: the first screen of every launch and the one after sign-out. The top half
// slides down, the logo fades in, then the background music starts and the main menu opens, 2 s
// after the screen was entered.
#include "scene/SceneManager.h"

namespace wickora {

class App;

class Splash final : public tessel::Scene {
public:
    static constexpr double kSlideDelayMs = 500;
    static constexpr double kSlideMs = 400;
    static constexpr double kLogoFadeMs = 600;
    static constexpr double kMenuDelayMs = 500;
    static constexpr double kHalfHeight = 317;

    explicit Splash(App& app) : app_(app) {}
    void create(const tessel::SceneEvent& event) override;
    void show(const tessel::SceneEvent& event) override;

private:
    void openMenu();
    App& app_;
};

}  // namespace wickora
