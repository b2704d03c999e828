#include "scenes.h"

#include "App.h"
#include "LoginScene.h"
#include "Splash.h"

namespace wickora {

void registerScenes(App& app) {
    auto& scenes = app.engine.scenes();
    scenes.registerScene("Splash", [&app] { return std::make_unique<Splash>(app); });
    scenes.registerScene("LoginScene", [&app] { return std::make_unique<LoginScene>(app); });
}

}  // namespace wickora
