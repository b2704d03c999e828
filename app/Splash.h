#pragma once
// The splash screen. Placeholder: shows the game's name until the splash and menu work replaces it.
#include "scene/SceneManager.h"

namespace wickora {

class App;

class Splash final : public tessel::Scene {
public:
    explicit Splash(App& app) : app_(app) {}
    void create(const tessel::SceneEvent& event) override;

private:
    App& app_;
};

}  // namespace wickora
