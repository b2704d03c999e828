#pragma once
// The log-in screen: a guest's four ways in (Facebook, Twitter, Sign Up, and "Sign In" for
// players who have an account), under a bar whose home button goes back to the menu.
#include "scene/SceneManager.h"

namespace wickora {

class App;

class LoginScene final : public tessel::Scene {
public:
    static constexpr double kButtonsY = 300;
    explicit LoginScene(App& app) : app_(app) {}
    void create(const tessel::SceneEvent& event) override;

private:
    App& app_;
};

}  // namespace wickora
