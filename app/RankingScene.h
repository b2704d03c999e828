#pragma once
// The rankings screen: the countries' and the players' boards under two tabs, each read page by
// page by the ranking list with the player's own row pinned below.
#include "scene/SceneManager.h"
#include "widget/TabBar.h"

namespace wickora {

class App;
class ListModule;

class RankingScene final : public tessel::Scene {
public:
    static constexpr double kTabHeight = 33;
    explicit RankingScene(App& app) : app_(app) {}
    void create(const tessel::SceneEvent& event) override;

    ListModule* list() const { return list_; }
    tessel::TabBar* tabs() const { return tabs_; }

private:
    void showBoard(const char* board);

    App& app_;
    ListModule* list_ = nullptr;
    tessel::TabBar* tabs_ = nullptr;
};

}  // namespace wickora
