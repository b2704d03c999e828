#pragma once
// The profile screen. Placeholder until its own work: the bar and a way back to the menu.
#include "PlaceholderScene.h"

namespace wickora {

class ProfileScene final : public PlaceholderScene {
public:
    explicit ProfileScene(App& app) : PlaceholderScene(app, "Profile", "back", true) {}
};

}  // namespace wickora
