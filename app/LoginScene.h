#pragma once
// The log-in screen. Placeholder until the sign-in work: guests sent here by isGuestUserAlert land on it.
#include "scene/SceneManager.h"

namespace wickora {

class App;

class LoginScene final : public tessel::Scene {
public:
    explicit LoginScene(App& app) : app_(app) {}
    void create(const tessel::SceneEvent& event) override;

private:
    App& app_;
};

}  // namespace wickora
