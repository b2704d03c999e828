#pragma once
// The profile screen: the player's badge, the statistics the backend keeps (total, average,
// wins, draws, losses), the edit button for e-mail players and sign-out.
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "scene/SceneManager.h"

namespace wickora {

class App;
class InformationText;

struct ProfileStats {
    double total = 0, average = 0, wins = 0, draws = 0, losses = 0;
};
// The five values of the player's own user record (all 0 without game results).
ProfileStats profileStats(const nlohmann::json& user);

class ProfileScene final : public tessel::Scene {
public:
    static constexpr const char* kStatsFailed = "Unable to load user stats.\nPlease check your internet connectivity.";
    explicit ProfileScene(App& app) : app_(app) {}
    void create(const tessel::SceneEvent& event) override;
    void hide(const tessel::SceneEvent& event) override;

private:
    void drawStats(const ProfileStats& stats);
    void signOut();

    App& app_;
    InformationText* failure_ = nullptr;
    std::shared_ptr<int> alive_;
};

}  // namespace wickora
