#pragma once
// One app instance's engine: its event loop, display, scenes, network, storage and platform
// services. Several engines may live in one process (two players in one test), sharing a clock.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/Runtime.h"
#include "display/Stage.h"
#include "display/TextMeasurer.h"
#include "net/Http.h"
#include "Platform.h"
#include "scene/SceneManager.h"
#include "services/Services.h"
#include "storage/KeyValueStore.h"

namespace tessel {

struct EngineConfig {
    std::string appName = "App";  // shown where the system names the app (window title, keyring)
    DeviceFacts device;
    double contentWidth = 320;   // the app decides its content width; height follows the aspect
    std::filesystem::path resourceDir;  // the folder that holds "assets/"
    std::filesystem::path dataDir;      // this instance's own folder: documents/, tmp/, private/
    std::unique_ptr<Transport> transport;  // null: libcurl
};

class Engine {
public:
    Engine(Clock& clock, EngineConfig config, PlatformFactory platform);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Runtime& runtime() { return runtime_; }
    const DeviceFacts& device() const { return device_; }
    const std::string& appName() const { return appName_; }
    const Directories& directories() const { return dirs_; }
    // Owner-only folder for the file credential store (never inside documents).
    const std::filesystem::path& privateDirectory() const { return privateDir_; }
    Stage& stage() { return *stage_; }
    // What every text of this engine is made with (the renderer's font layout).
    const TextMeasurer& textMeasurer() const { return *textMeasurer_; }
    Transitions& transitions() { return stage_->transitions(); }
    Network& network() { return *network_; }
    SceneManager& scenes() { return *scenes_; }
    Platform& platform() { return *platform_; }
    AppEvents& events() { return events_; }

    // The named store, opened on first use and kept for the engine's life.
    KeyValueStore& store(const std::string& name);

    // Diagnostic line through the platform, unless diagnostics were switched off.
    void log(const std::string& line);
    void setDiagnosticsEnabled(bool on) { diagnostics_ = on; }
    bool diagnosticsEnabled() const { return diagnostics_; }

private:
    // Declared in creation order.
    Runtime runtime_;
    DeviceFacts device_;
    std::string appName_;
    Directories dirs_;
    std::filesystem::path privateDir_;
    std::unique_ptr<TextMeasurer> textMeasurer_;  // outlives the stage and its texts
    std::unique_ptr<Stage> stage_;
    std::unique_ptr<Network> network_;
    AppEvents events_;
    ListenerId suspendListener_ = 0;
    std::map<std::string, std::unique_ptr<KeyValueStore>> stores_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<SceneManager> scenes_;
    bool diagnostics_ = true;
};

}  // namespace tessel
