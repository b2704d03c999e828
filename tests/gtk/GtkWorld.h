#pragma once
// One app instance in a real simulator window for the GUI tests: an Engine on the GTK platform
// with a real clock, a driver that pumps the window's loop, and a fresh data folder.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Engine.h"
#include "platform/gtk/GtkPlatform.h"
#include "automation/Driver.h"
#include "scene/SceneManager.h"

namespace gtktest {

inline std::filesystem::path freshDir(const std::string& stem) {
    std::string templ = (std::filesystem::temp_directory_path() / (stem + ".XXXXXX")).string();
    if (!::mkdtemp(templ.data())) return {};
    return templ;
}

struct WorldOptions {
    tessel::DeviceFacts device;
    tessel::gtk::GtkOptions gtk = [] {
        tessel::gtk::GtkOptions o;
        o.title = "Wickora";
        o.useKeyring = false;   // no Secret Service on a build machine
        o.launchUrls = false;   // never start a browser from a test
        o.echoLog = false;
        return o;
    }();
};

class GtkWorld {
public:
    explicit GtkWorld(WorldOptions options = {}) : dataDir_(freshDir("wickora-gtk-test")) {
        tessel::EngineConfig config;
        config.device = options.device;
        config.resourceDir = WICKORA_SOURCE_DIR;
        config.dataDir = dataDir_;
        engine_ = std::make_unique<tessel::Engine>(clock_, std::move(config),
                                                   tessel::gtk::GtkPlatform::factory(options.gtk));
        platform_ = tessel::gtk::GtkPlatform::of(*engine_);
        driver_ = std::make_unique<tessel::Driver>(*engine_, *platform_, [this](double ms) { platform_->pump(ms); });
        driver_->setSettleMs(150);
        driver_->setOutputDir(dataDir_);
    }
    ~GtkWorld() {
        driver_.reset();
        engine_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
    GtkWorld(const GtkWorld&) = delete;
    GtkWorld& operator=(const GtkWorld&) = delete;

    tessel::Engine& engine() { return *engine_; }
    tessel::gtk::GtkPlatform& platform() { return *platform_; }
    tessel::Driver& driver() { return *driver_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    // Pumps the real loop until done() holds or timeoutMs pass.
    bool waitFor(const std::function<bool()>& done, double timeoutMs = 10000) {
        const double end = clock_.nowMs() + timeoutMs;
        while (!done()) {
            if (clock_.nowMs() > end) return false;
            platform_->pump(20);
        }
        return true;
    }

    // Registers a scene built by `build` and enters it.
    void enter(const std::string& name, std::function<void(tessel::Scene&)> build) {
        struct Built final : tessel::Scene {
            std::function<void(tessel::Scene&)> fn;
            void create(const tessel::SceneEvent&) override { fn(*this); }
        };
        engine_->scenes().registerScene(name, [build] {
            auto s = std::make_unique<Built>();
            s->fn = build;
            return s;
        });
        engine_->scenes().gotoScene(name);
        platform_->pump(100);
    }

private:
    std::filesystem::path dataDir_;
    tessel::RealClock clock_;
    std::unique_ptr<tessel::Engine> engine_;
    tessel::gtk::GtkPlatform* platform_ = nullptr;
    std::unique_ptr<tessel::Driver> driver_;
};

}  // namespace gtktest
