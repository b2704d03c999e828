#pragma once
// The match history screen. Placeholder until its own work: the bar and a way back to the menu.
#include "PlaceholderScene.h"

namespace wickora {

class UserStatusScene final : public PlaceholderScene {
public:
    explicit UserStatusScene(App& app) : PlaceholderScene(app, "History", "back", true) {}
};

}  // namespace wickora
