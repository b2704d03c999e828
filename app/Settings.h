#pragma once
// The settings screen "Settings" (class name clear of the build Settings): the sound switch and
// the ways to reach the makers: rating the app, a mail to them, and their social pages.
#include <string>
#include <vector>

#include "scene/SceneManager.h"

namespace wickora {

class App;
struct Settings;

// What a settings button opens: the addresses to try in order (the first that opens wins),
// or none for "rateUs", which is the store's pop-up.
std::vector<std::string> settingsButtonTargets(const Settings& settings, const std::string& id);

class SettingsScreen final : public tessel::Scene {
public:
    explicit SettingsScreen(App& app) : app_(app) {}
    void create(const tessel::SceneEvent& event) override;

private:
    // An outlined box across the content, centred at `centreY`, with its title at the top edge;
    // answers the title's bottom edge.
    double addBox(double height, double centreY, const std::string& title);
    void addButton(const std::string& id, const std::string& label, double y, tessel::Color bottom, tessel::Color top);
    void press(const std::string& id);

    App& app_;
};

}  // namespace wickora
