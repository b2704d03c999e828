#pragma once
// wickora-sim's command line and settings file.
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "services/Services.h"

namespace sim {

struct SimOptions {
    bool headless = false;
    std::filesystem::path script;     // empty: no script
    std::filesystem::path settings;   // empty: WICKORA_SETTINGS, else <repo>/.local/settings.json
    std::filesystem::path dataDir;    // empty: a fresh temporary folder
    std::filesystem::path outputDir;  // where relative screenshot and dump files go
    std::string app;                  // empty: "wickora" when built in, else "demo"
    tessel::DeviceFacts device;
    bool virtualClock = true;
    bool quiet = false;               // no diagnostic lines on stderr
    bool share = true;                // --no-share: the share and mail services are unavailable
    bool debug = false;               // the app's debug printing (secrets stay hidden)
    std::string pushToken;            // window mode: this instance's device token (else the settings')
    std::filesystem::path cameraPicture;  // what the camera takes; empty: the device has no camera
    bool exitAtFirstFrame = false;    // window mode: print "first-frame MS" and leave once it shows
};

// Parses argv; on a bad command line returns nullopt and puts the reason in `error`.
std::optional<SimOptions> parseOptions(int argc, char** argv, std::string& error);
std::string usageText();

// The folder holding assets/ (the repository root).
std::filesystem::path resourceDirectory(const char* argv0);

// Reads the settings file; an absent file gives an empty record, a broken one an error.
std::optional<nlohmann::json> loadSettings(const SimOptions& options, const std::filesystem::path& resourceDir,
                                           std::string& error);

}  // namespace sim
