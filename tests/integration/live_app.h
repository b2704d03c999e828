#pragma once
// One app run on the real network against the local backend world, on a data directory that may
// be reused for the next run (a restart of the app).
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main.h"
#include "support/HeadlessHarness.h"
#include "platform/headless/HeadlessPlatform.h"

namespace wickora::test {

// The world's settings file: $WICKORA_SETTINGS, else the one the build was made with.
inline std::filesystem::path worldSettingsFile() {
    const char* env = std::getenv("WICKORA_SETTINGS");
    return env && *env ? env : WICKORA_SETTINGS_FILE;
}

inline std::optional<Settings> worldSettings(std::string& why) { return settingsFromFile(worldSettingsFile(), why); }

// One app run on the real network: its engine, platform and app on a data directory that may be
// reused for the next run.
struct LiveApp {
    LiveApp(const Settings& settings, const std::filesystem::path& dataDir) {
        tessel::EngineConfig config;
        config.resourceDir = WICKORA_SOURCE_DIR;
        config.dataDir = dataDir;
        engine = std::make_unique<tessel::Engine>(clock, std::move(config), tessel::headless::HeadlessPlatform::factory());
        platform = tessel::headless::HeadlessPlatform::of(*engine);
        app = startUp(*engine, StartUpOptions{.settings = settings});
        engine->runtime().advance(50);
    }
    ~LiveApp() {
        app.reset();
        engine.reset();
    }
    // Sends through `send` and waits (real time, capped) for the one record.
    Json call(const std::function<void(ParseCallback)>& send) {
        auto got = std::make_shared<std::optional<Json>>();
        send([got](const Json& r) {
            if (r.at("name") == "parseResponse") *got = r;
        });
        for (int i = 0; i < 400 && !*got; ++i) engine->runtime().advance(50);
        engine->runtime().advance(200);  // lets the client's alert come up
        return got->value_or(Json{{"error", "no reply"}});
    }
    std::string openAlertText() const {
        auto* a = platform->openAlert();
        return a ? a->message : "<no alert>";
    }

    tessel::VirtualClock clock;
    std::unique_ptr<tessel::Engine> engine;
    tessel::headless::HeadlessPlatform* platform = nullptr;
    std::unique_ptr<App> app;
};

}  // namespace wickora::test
