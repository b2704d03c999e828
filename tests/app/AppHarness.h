/*
 * Gives tests a started app whose requests they can answer and inspect. AppHarness builds the
 * headless harness from a device and an optional data folder, fills in the test settings,
 * registers the installation reply and only then starts the app. A test then moves time with
 * advance, adds replies through transport and checks what was sent with lastRequest. To test a
 * restart, one KeptDataDir supplies the folder for several AppHarness objects in turn.
 */
#pragma once
// One Wickora app on the headless platform with the fake transport, started the way the
// platform starts it. A data directory can be kept to start the app again on the same storage.
#include <functional>
#include <memory>
#include <string>

#include "main.h"
#include "support/HeadlessHarness.h"

namespace wickora::test {

// Every host here ends in .test, a domain reserved for testing, so a request that slipped past the
// fake transport would reach no public server.
inline Settings testSettings() {
    Settings s;
    s.backendEndpoint = "https://backend.test/1/";
    s.applicationId = std::string(40, 'A');
    s.restApiKey = std::string(40, 'K');
    s.analyticsKey = std::string(20, 'Z');
    s.storeLink = "https://store.test/wickora";
    s.moreAppsFeedUrl = "https://apps.test/htq/fenmoor/wickora.php";
    s.moreAppsExcludedPackage = "com.wickora.cricket";
    s.newsPageUrl = "https://news.test/cricket-world-cup/news/all-news";
    s.contactEmail = "team@wickora.test";
    s.facebookPageMobileUrl = "https://m.facebook.test/wickora";
    s.facebookPageUrl = "https://facebook.test/wickora";
    s.twitterPageUrl = "https://twitter.test/wickora";
    s.googlePageUrl = "https://google.test/wickora";
    return s;
}

// Searching from position 0 makes rfind a starts-with test, the same rule parseOptions uses:
// "iPhone" gives "iPhone OS", while a name with "iP" further in gives "Android".
inline tessel::DeviceFacts deviceFacts(std::string model, std::string environment = "simulator", int pw = 640,
                                       int ph = 1136) {
    tessel::DeviceFacts d;
    d.model = std::move(model);
    d.environment = std::move(environment);
    d.platformName = d.model.rfind("iP", 0) == 0 ? "iPhone OS" : "Android";
    d.pixelWidth = pw;
    d.pixelHeight = ph;
    return d;
}

// A device registers for pushes at every launch; the backend takes its installation.
inline void answerInstallations(tessel::FakeTransport& transport) {
    transport.on("POST", "/installations$", [](const tessel::HttpRequest&) {
        return tessel::FakeReply{201, R"({"objectId":"inst-launch","createdAt":"2026-01-01T00:00:00.000Z"})"};
    });
}

struct AppHarness {
    explicit AppHarness(std::filesystem::path dataDir = {}, tessel::DeviceFacts device = deviceFacts("iPhone"),
                        bool debug = false, const std::function<void(Settings&)>& adjustSettings = {})
        : harness({.resourceDir = WICKORA_SOURCE_DIR,
                   .dataDir = std::move(dataDir),
                   .device = device,
                   .contentWidth = contentWidthFor(device.model)}) {
        StartUpOptions options;
        options.settings = testSettings();
        // Runs after the defaults are filled in and before the app starts, so a test changes only
        // the fields it cares about and the app sees the result from the beginning.
        if (adjustSettings) adjustSettings(options.settings);
        options.ISDEBUG = debug;
        // Has to come before startUp, so that the reply is ready whenever the launch sends its
        // request.
        answerInstallations(transport());
        app = startUp(harness.engine(), std::move(options));
        // Lets some time pass so that the constructor returns with the app's first steps already
        // run.
        harness.advance(50);
    }
    // The app runs on the engine inside harness and must not outlive it. The reset ensures this
    // even if the members below are reordered.
    ~AppHarness() { app.reset(); }

    tessel::FakeTransport& transport() { return harness.transport(); }
    tessel::headless::HeadlessPlatform& platform() { return harness.platform(); }
    RestClient& parse() { return app->parse; }
    void advance(double ms = 50) { harness.advance(ms); }
    // Call this only after a request has been recorded, because the result of last() is
    // dereferenced.
    const tessel::RecordedRequest& lastRequest() { return *transport().last(); }

    tessel::headless::HeadlessHarness harness;
    std::unique_ptr<App> app;
};

// A data directory that outlives several app starts (a restart), removed at the end.
struct KeptDataDir {
    // Declare this before the AppHarness objects that use it: locals are destroyed in reverse
    // order, so the apps are gone before the folder is removed.
    KeptDataDir() : path(tessel::headless::makeTemporaryDirectory("wickora-app-test")) {}
    ~KeptDataDir() {
        std::error_code ec;
        // An exception leaving a destructor would end the test program, so a failed removal is
        // ignored.
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

// The name must match in upper and lower case, and the first match wins. The text returned for a
// missing header tells it apart from one sent with an empty value.
inline std::string header(const tessel::HttpRequest& r, const std::string& name) {
    for (const auto& [k, v] : r.headers)
        if (k == name) return v;
    return "<absent>";
}

}  // namespace wickora::test
