#pragma once
// The games list with its counts. Placeholder until the games list is built: it keeps the last
// match list the menu loaded.
#include <nlohmann/json.hpp>

namespace wickora {

class App;

class GamesScrollView {
public:
    explicit GamesScrollView(App& app) : app_(app) {}
    // The number of received challenges (the navigation bar's badge); none until lists load.
    int getNotificationCount() const { return 0; }
    // The player's matches as getMyMatches returned them.
    void update(const nlohmann::json& matches) { matches_ = matches; }
    const nlohmann::json& lastMatches() const { return matches_; }

private:
    [[maybe_unused]] App& app_;
    nlohmann::json matches_ = nlohmann::json::array();
};

}  // namespace wickora
