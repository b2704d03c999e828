#pragma once
// One phone against the local backend world: a headless app on its own virtual clock and the
// real network, driven by script lines whose failures are reported, with waits capped in virtual
// time and single requests (a backend operation, a plain HTTP fetch) waited for in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main.h"
#include "net/Http.h"
#include "support/HeadlessHarness.h"

namespace wickora::test {

struct DeviceOptions {
    std::string model = "iPhone";     // "iP..." models are Apple devices, others Android
    std::string environment = "device";
    std::string pushToken;            // what the push service hands this device
    std::string facebookPerson;       // the Facebook test person who signs in
    std::filesystem::path dataDir;    // empty: a fresh folder of its own, removed afterwards
};

struct LiveDevice {
    static constexpr double kWaitMs = 15000;  // virtual time a step may take waiting on replies

    LiveDevice(const Settings& settings, DeviceOptions options)
        : harness(tessel::headless::HarnessOptions{
              .resourceDir = WICKORA_SOURCE_DIR,
              .dataDir = std::move(options.dataDir),
              .device = facts(options.model, options.environment),
              .headless = {.pushToken = std::move(options.pushToken),
                           .facebookTestPerson = std::move(options.facebookPerson),
                           .facebookUrl = settings.facebookUrl},
              .liveNetwork = true}) {
        app = startUp(harness.engine(), StartUpOptions{.settings = settings});
    }
    ~LiveDevice() { app.reset(); }

    static tessel::DeviceFacts facts(const std::string& model, const std::string& environment) {
        tessel::DeviceFacts d;
        d.model = model;
        d.environment = environment;
        d.platformName = model.rfind("iP", 0) == 0 ? "iPhone OS" : "Android";
        return d;
    }

    bool run(const std::string& line) {
        const bool ok = harness.driver().run(line);
        if (!ok) ADD_FAILURE() << harness.driver().lastFailure();
        return ok;
    }
    bool waitFor(const std::function<bool()>& done, double ms = kWaitMs) { return harness.driver().waitUntil(done, ms); }
    // The response record of one backend operation; a failure record when none came in time.
    Json send(const std::function<void(ParseCallback)>& operation) {
        auto out = std::make_shared<std::optional<Json>>();
        operation([out](const Json& r) {
            if (r.value("name", "") == "parseResponse") *out = r;
        });
        waitFor([out] { return out->has_value(); });
        return out->value_or(Json{{"error", "no reply"}});
    }
    tessel::HttpEvent fetch(tessel::HttpRequest req) {
        auto out = std::make_shared<std::optional<tessel::HttpEvent>>();
        harness.engine().network().request(std::move(req), [out](const tessel::HttpEvent& e) {
            if (e.phase == tessel::HttpEvent::Phase::Ended) *out = e;
        });
        waitFor([out] { return out->has_value(); });
        return out->value_or(tessel::HttpEvent{});
    }
    tessel::HttpEvent fetch(const std::string& url) {
        tessel::HttpRequest req;
        req.url = url;
        return fetch(std::move(req));
    }
    // The signed-in player's record as the backend has it now.
    Json me() { return send([&](ParseCallback cb) { app->parse.getMe(cb); }).value("response", Json::object()); }

    std::string scene() { return harness.engine().scenes().currentSceneName(); }
    std::string alert() {
        auto* a = harness.platform().openAlert();
        return a ? a->message : "none";
    }
    // The push service hands this device its token; the controller registers with it (an Apple
    // device through its installation).
    void registerForPush() {
        harness.platform().push().registerForPush();
        ASSERT_TRUE(waitFor([&] { return app->notification.event.has_value(); }));
        if (!app->device.isApple) return;
        ASSERT_TRUE(waitFor([&] { return app->notification.objectId.has_value(); })) << "no installation";
    }

    tessel::headless::HeadlessHarness harness;
    std::unique_ptr<App> app;
};

}  // namespace wickora::test
