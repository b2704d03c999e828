#pragma once
// The applications wickora-sim can run. Each one registers a launcher (builds the app on an engine
// that already has its platform) and, optionally, its own script commands.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Engine.h"
#include "platform/headless/Driver.h"

namespace sim {

// How wickora-sim was asked to start the app.
struct LaunchOptions {
    bool debug = false;  // --debug: the app's debug printing, secrets redacted
};

struct SimApp {
    std::string name;
    // Starts the app; the returned object keeps it alive for the run. settings: the settings file.
    std::function<std::shared_ptr<void>(tessel::Engine&, const nlohmann::json& settings, const LaunchOptions&)>
        launch;
    // Adds the app's own commands (e.g. `login "USER" "PASS"`); may be empty.
    std::function<void(tessel::Driver&, void* appInstance)> addCommands;
    // The content width the app lays out in for a device (default 320).
    std::function<double(const tessel::DeviceFacts&)> contentWidth;
};

// Every app this build knows, the default ("wickora" when present) first.
std::vector<SimApp> simApps();

// The built-in demo (sim/DemoApp.cpp).
SimApp demoApp();

}  // namespace sim
