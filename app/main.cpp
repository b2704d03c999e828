#include "main.h"

namespace wickora {

std::unique_ptr<App> startUp(tessel::Engine& engine, StartUpOptions options) {
    auto app = std::make_unique<App>(engine, std::move(options));
    // 19. The first scene is always the splash, also when a notification opened the app.
    engine.scenes().gotoScene("Splash", tessel::SceneOptions{.effect = tessel::SceneEffect::None});
    return app;
}

}  // namespace wickora
