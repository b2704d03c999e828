#include "Windowed.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "platform/gtk/GtkPlatform.h"
#include "automation/Driver.h"
#include "platform/HeapPages.h"
#include "SimSession.h"

namespace sim {

namespace {

using namespace tessel;

}  // namespace

int runWindowed(const SimOptions& options, const SimApp& app, const nlohmann::json& settings,
                const std::filesystem::path& resourceDir) {
    tessel::useLargePagesForPictures();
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
    if (dataDir.empty() && !scripted) dataDir = resourceDir / ".local" / "sim-player";

    gtk::GtkOptions platformOptions;

    if (!options.cameraPicture.empty()) platformOptions.cameraPicture = options.cameraPicture;
    platformOptions.title = options.dataDir.empty() ? "Wickora" : "Wickora — " + options.dataDir.filename().string();
    platformOptions.pushToken = !options.pushToken.empty() ? options.pushToken : setting(settings, "simulatorPushToken");
    platformOptions.pushRelayUrl = setting(settings, "pushRelayUrl");
    platformOptions.facebookUrl = setting(settings, "facebookUrl");
    platformOptions.probeUrl = setting(settings, "backendEndpoint");
    platformOptions.echoLog = !options.quiet;
    platformOptions.launchUrls = !scripted;  // a script never starts the desktop's browser
    gtk::GtkPlatform* shown = nullptr;
    if (options.exitAtFirstFrame) {
        // For timing the launch: leaves at once, as the bare window it is measured against does.
        platformOptions.firstFrameDrawn = [&shown] {
            std::printf("first-frame %.1f\n", shown ? shown->firstFrameMs() : 0.0);
            std::fflush(stdout);
            ::_exit(0);
        };
    }
    platformOptions.share = options.share;

    return runSession(dataDir, [&](const std::filesystem::path& folder) {
        Engine engine(*clock, engineConfig(options, app, resourceDir, folder),
                      gtk::GtkPlatform::factory(platformOptions));
        auto& platform = *gtk::GtkPlatform::of(engine);
        shown = &platform;

        Driver driver(engine, platform, [&platform](double ms) { platform.pump(ms); });
        driver.setOutputDir(options.outputDir);
        std::unique_ptr<RunningApp> instance = app.launch(engine, settings, LaunchOptions{options.debug});
        instance->addCommands(driver);
        platform.pump(Runtime::kFrameMs * 2);  // let the first scene come up

        const int status = scripted ? (driver.runFile(options.script) ? 0 : 1) : platform.run();
        platform.close();
        instance.reset();
        return status;
    });
}

}  // namespace sim
