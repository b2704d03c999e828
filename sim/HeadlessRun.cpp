/*
 * Runs one app from launch to exit code without a window. One pump function, which either advances
 * virtual time or steps the loop in real time, serves both the driver and the wait for the first
 * scene. The work is done in the body given to runSession: it builds the engine on the chosen
 * clock, attaches the driver and its commands, launches the app, then runs the script or, without
 * one, prints the driver's text dump.
 */
#include "HeadlessRun.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "automation/Driver.h"
#include "platform/headless/HeadlessCommands.h"
#include "platform/headless/HeadlessPlatform.h"
#include "SimSession.h"

namespace sim {

namespace {

using namespace tessel;

// Real time: step the loop at frame pace until ms have passed.
void pumpRealTime(Runtime& runtime, double ms) {
    const double end = runtime.nowMs() + ms;
    // The step comes before the time check, so even a wait of 0 ms runs the loop once.
    do {
        runtime.step();
        double left = end - runtime.nowMs();
        if (left <= 0) break;
        // Sleeping for the shorter of the time left and one frame keeps the last sleep from aiming
        // past the end.
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(std::min(left, Runtime::kFrameMs)));
    } while (true);
}

}  // namespace

int runHeadless(const SimOptions& options, const SimApp& app, const nlohmann::json& settings,
                const std::filesystem::path& resourceDir) {
    std::unique_ptr<Clock> clock;
    if (options.virtualClock) {
        clock = std::make_unique<VirtualClock>();
    } else {
        clock = std::make_unique<RealClock>();
    }

    headless::HeadlessOptions platformOptions;

    if (!options.cameraPicture.empty()) platformOptions.cameraPicture = options.cameraPicture;
    platformOptions.echoLog = !options.quiet;
    // An empty setting leaves the platform's default token as it is.
    if (auto token = setting(settings, "simulatorPushToken"); !token.empty()) platformOptions.pushToken = token;
    platformOptions.facebookUrl = setting(settings, "facebookUrl");
    if (!options.share) platformOptions.shareServices.clear();

    return runSession(options.dataDir, [&](const std::filesystem::path& dataDir) {
        Engine engine(*clock, engineConfig(options, app, resourceDir, dataDir),
                      headless::HeadlessPlatform::factory(platformOptions));
        auto& platform = *headless::HeadlessPlatform::of(engine);

        std::function<void(double)> pump = [&engine, virtualClock = options.virtualClock](double ms) {
            if (virtualClock) {
                engine.runtime().advance(ms);
            } else {
                pumpRealTime(engine.runtime(), ms);
            }
        };
        Driver driver(engine, platform.automation(), pump);
        driver.setOutputDir(options.outputDir);
        headless::addHeadlessCommands(driver, platform);

        std::unique_ptr<RunningApp> instance = app.launch(engine, settings, LaunchOptions{options.debug});
        instance->addCommands(driver);
        pump(Runtime::kFrameMs * 2);  // let the first scene come up

        int status = 0;
        if (options.script.empty()) {
            pump(2000);
            std::cout << driver.dumpText();
        } else {
            status = driver.runFile(options.script) ? 0 : 1;
        }
        // The app was launched on the engine, so it has to go before the driver and the engine,
        // which are destroyed when this body returns.
        instance.reset();
        return status;
    });
}

}  // namespace sim
