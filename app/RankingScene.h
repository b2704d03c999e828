#pragma once
// The rankings screen. Placeholder until its own work: the bar and a way back to the menu.
#include "PlaceholderScene.h"

namespace wickora {

class RankingScene final : public PlaceholderScene {
public:
    explicit RankingScene(App& app) : PlaceholderScene(app, "Ranking", "home", true) {}
};

}  // namespace wickora
