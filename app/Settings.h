#pragma once
// The settings screen "Settings" (class name clear of the build Settings). Placeholder until
// its own work: the bar and a way back to the menu.
#include "PlaceholderScene.h"

namespace wickora {

class SettingsScreen final : public PlaceholderScene {
public:
    explicit SettingsScreen(App& app) : PlaceholderScene(app, "Settings", "back", false) {}
};

}  // namespace wickora
