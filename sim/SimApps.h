#pragma once
// The applications wickora-sim can run. Each one registers a launcher that builds the app on an
// engine that already has its platform; the running app may add its own script commands.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Engine.h"
#include "automation/Driver.h"

namespace sim {

// One running app; destroying it ends the app.
class RunningApp {
public:
    virtual ~RunningApp() = default;
    // Adds the app's own commands (e.g. `login "USER" "PASS"`).
    virtual void addCommands(tessel::Driver& driver) { (void)driver; }
};

// How wickora-sim was asked to start the app.
struct LaunchOptions {
    bool debug = false;  // --debug: the app's debug printing, secrets redacted
};

struct SimApp {
    std::string name;         // as the command line chooses it
    std::string displayName;  // as the system shows it (window title, keyring)
    // Starts the app for the run. settings: the settings file.
    std::function<std::unique_ptr<RunningApp>(tessel::Engine&, const nlohmann::json& settings, const LaunchOptions&)>
        launch;
    // The content width the app lays out in for a device (default 320).
    std::function<double(const tessel::DeviceFacts&)> contentWidth;
};

// Every app this build knows, the default ("wickora" when present) first.
std::vector<SimApp> simApps();

// The built-in demo (sim/DemoApp.cpp).
SimApp demoApp();

}  // namespace sim
