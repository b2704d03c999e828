/*
 * Passes its parameters on to the next scene through a one-shot timer, which starts only once the
 * scene is fully entered.
 */
#include "dummyScene.h"

#include "App.h"
#include "display/Image.h"

namespace wickora {

void dummyScene::create(const tessel::SceneEvent&) {
    app_.utility.addBackground(view(), 360, 570);
}

void dummyScene::show(const tessel::SceneEvent& event) {
    // Other phases are ignored, so one entry starts one timer.
    if (event.phase != tessel::SceneEvent::Phase::Did) return;
    Json params = event.params.is_object() ? event.params : Json::object();
    std::string target = "MenuScene";
    // A missing, empty or non-text name keeps "MenuScene".
    if (auto it = params.find("sceneName"); it != params.end() && it->is_string() && !it->get<std::string>().empty()) {
        target = it->get<std::string>();
    }
    // Bound to this scene's lifetime because the callback uses app_ through this.
    app_.engine.runtime().after(
        kRelayDelayMs,
        [this, target, params](const tessel::TimerEvent&) {
            app_.activityIndicator.stop();
            app_.engine.scenes().gotoScene(target,
                                           tessel::SceneOptions{.effect = tessel::SceneEffect::None, .params = params});
        },
        &lifetime());
}

}  // namespace wickora
