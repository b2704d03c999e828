#pragma once
// The main menu, the hub of the app: practice, a random match, challenging a friend and the news;
// the running multiplier in its bar; the games of the player's turn; the side panel. Guests get
// an engagement prompt instead of their games.
//
// Parameters (all optional): credentialScreen ("splash" from the splash screen), random (true:
// start a random search 750 ms after the menu is shown), showRateUs (true: the rate prompt).
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "display/Group.h"
#include "display/Shapes.h"
#include "scene/SceneManager.h"

namespace wickora {

class App;
class NavBar;
class RandomFindingAnimation;
class TouchBlocker;
class menuLeftPanel;

class MenuScene final : public tessel::Scene {
public:
    static constexpr double kFadeMs = 150;
    static constexpr double kRandomDelayMs = 750;
    static constexpr double kPanelWidth = 170;
    static constexpr double kPanelSlideMs = 250;

    explicit MenuScene(App& app) : app_(app) {}
    void create(const tessel::SceneEvent& event) override;
    void show(const tessel::SceneEvent& event) override;

    // Reloads the games list (the push controller calls it too).
    void getMyMatches();
    // An opponent joined the waiting match: the search overlay ends its search and opens it.
    // False when no search was running to end (the push is then the caller's to handle).
    bool removeTimerAndGotoMatchScene(const std::optional<std::string>& matchId);

    // The search overlay made with the menu; null once the menu's view is gone.
    RandomFindingAnimation* animator() const;
    bool isPanelOpen() const { return panelOpen_; }
    const TouchBlocker* touchBlocker() const { return blocker_.get(); }

private:
    void buildContent();
    void listenToPushes();
    bool isSearching() const;
    void addButtons(tessel::Group& content, double top);
    void onButton(const std::string& id);
    void onPanelRow(const std::string& id);
    void togglePanel();
    void gotoScene(const std::string& name, const nlohmann::json& params = nlohmann::json::object());
    // Runs the feature only for a signed-in player; a guest goes to the log-in screen.
    template <class Fn>
    void forSignedIn(Fn feature);

    App& app_;
    nlohmann::json params_ = nlohmann::json::object();
    std::weak_ptr<RandomFindingAnimation> animator_;
    std::shared_ptr<TouchBlocker> blocker_;
    tessel::Group* content_ = nullptr;
    menuLeftPanel* panel_ = nullptr;
    tessel::Rect* panelCover_ = nullptr;
    NavBar* bar_ = nullptr;
    bool panelOpen_ = false;
};

}  // namespace wickora
