#pragma once
// The more-apps screen. Placeholder until its own work: the bar and a way back to the menu.
#include "PlaceholderScene.h"

namespace wickora {

class moreAppScreen final : public PlaceholderScene {
public:
    explicit moreAppScreen(App& app) : PlaceholderScene(app, "More Apps", "back", false) {}
};

}  // namespace wickora
