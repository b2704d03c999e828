#pragma once
// The relay scene: lets a screen be left and entered again with new parameters. Half a second
// after it is entered it stops the busy indicator and goes on to `sceneName` (default
// "MenuScene") with the parameters it was given, without a transition.
#include "scene/SceneManager.h"

namespace wickora {

class App;

class dummyScene final : public tessel::Scene {
public:
    static constexpr double kRelayDelayMs = 500;
    explicit dummyScene(App& app) : app_(app) {}
    void create(const tessel::SceneEvent& event) override;
    void show(const tessel::SceneEvent& event) override;

private:
    App& app_;
};

}  // namespace wickora
