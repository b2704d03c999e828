#pragma once
// A screen that is not built yet: its navigation bar with the title and a button back to the
// main menu, so a player who reaches it can return. Each such screen is one small subclass under
// its final name; the screen's own work replaces it.
#include <string>

#include "scene/SceneManager.h"

namespace wickora {

class App;

class PlaceholderScene : public tessel::Scene {
public:
    PlaceholderScene(App& app, std::string title, std::string buttonId, bool logo)
        : app_(app), title_(std::move(title)), buttonId_(std::move(buttonId)), logo_(logo) {}
    void create(const tessel::SceneEvent& event) override;

private:
    App& app_;
    std::string title_, buttonId_;
    bool logo_;
};

}  // namespace wickora
