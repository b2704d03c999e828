#pragma once
// The welcome screen after a registration: banner, cup, the welcome text and "Next" to the menu.
#include "scene/SceneManager.h"

namespace wickora {

class App;

class CongratulationScene final : public tessel::Scene {
public:
    static constexpr const char* kWelcome =
        "You are now registered to play in Wickora World Cup.\nRush and play to increase your country's ranking.";
    explicit CongratulationScene(App& app) : app_(app) {}
    void create(const tessel::SceneEvent& event) override;

private:
    App& app_;
};

}  // namespace wickora
