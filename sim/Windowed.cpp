#include "Windowed.h"

#include <stdlib.h>
#include <unistd.h>

#include <iostream>

#include "platform/gtk/GtkPlatform.h"
#include "platform/headless/Driver.h"

namespace sim {

namespace {

using namespace tessel;

std::string setting(const nlohmann::json& settings, const char* key) {
    auto it = settings.find(key);
    return it != settings.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::filesystem::path freshDataDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "wickora-sim.XXXXXX").string();
    if (!::mkdtemp(templ.data())) return {};
    return templ;
}

}  // namespace

int runWindowed(const SimOptions& options, const SimApp& app, const nlohmann::json& settings,
                const std::filesystem::path& resourceDir) {
    // WebKit's web process sandbox cannot start as root (build machines run as root).
    if (::geteuid() == 0) ::setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);

    const bool scripted = !options.script.empty();
    // A person plays in real time; a script keeps the clock it asked for.
    std::unique_ptr<Clock> clock;
    if (scripted && options.virtualClock)
        clock = std::make_unique<VirtualClock>();
    else
        clock = std::make_unique<RealClock>();

    // By hand the player's folder is kept between runs; a script gets a fresh one unless given.
    std::filesystem::path dataDir = options.dataDir;
    const bool removeData = dataDir.empty() && scripted;
    if (dataDir.empty()) dataDir = scripted ? freshDataDir() : resourceDir / ".local" / "sim-player";

    gtk::GtkOptions platformOptions;
    platformOptions.title = options.dataDir.empty() ? "Wickora" : "Wickora — " + options.dataDir.filename().string();
    platformOptions.pushToken = !options.pushToken.empty() ? options.pushToken : setting(settings, "simulatorPushToken");
    platformOptions.pushRelayUrl = setting(settings, "pushRelayUrl");
    platformOptions.facebookUrl = setting(settings, "facebookUrl");
    platformOptions.probeUrl = setting(settings, "backendEndpoint");
    platformOptions.echoLog = !options.quiet;
    platformOptions.launchUrls = !scripted;  // a script never starts the desktop's browser

    int status = 2;
    try {
        EngineConfig config;
        config.device = options.device;
        config.contentWidth = app.contentWidth ? app.contentWidth(options.device) : 320;
        config.resourceDir = resourceDir;
        config.dataDir = dataDir;
        Engine engine(*clock, std::move(config), gtk::GtkPlatform::factory(platformOptions));
        auto& platform = *gtk::GtkPlatform::of(engine);

        Driver driver(engine, platform, [&platform](double ms) { platform.pump(ms); });
        driver.setOutputDir(options.outputDir);
        std::shared_ptr<void> instance = app.launch(engine, settings);
        if (app.addCommands) app.addCommands(driver, instance.get());
        platform.pump(Runtime::kFrameMs * 2);  // let the first scene come up

        status = scripted ? (driver.runFile(options.script) ? 0 : 1) : platform.run();
        platform.close();
        instance.reset();
    } catch (const std::exception& e) {
        std::cerr << "wickora-sim: " << e.what() << '\n';
        status = 2;
    }
    if (removeData) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }
    return status;
}

}  // namespace sim
