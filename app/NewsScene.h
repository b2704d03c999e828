#pragma once
// The news screen. Placeholder until its own work: the bar and a way back to the menu.
#include "PlaceholderScene.h"

namespace wickora {

class NewsScene final : public PlaceholderScene {
public:
    explicit NewsScene(App& app) : PlaceholderScene(app, "News", "back", false) {}
};

}  // namespace wickora
