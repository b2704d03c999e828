/*
 * Builds the app with made-up social service settings and turns the driver, platform and transport
 * into short steps for tests. A test enters a scene, runs driver lines, then looks at the alert or
 * at the recorded requests. enter() and pressAlert() move the clock afterwards, but run() does
 * not, so tests advance time themselves after a tap.
 */
#pragma once
// The app on a headless iPhone (a device, so no simulator registration runs) with helpers for
// the log-in screens: enter a screen, type, tap, read the open alert and the requests made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppHarness.h"
#include "utilities/countryList.h"

namespace wickora::test {

struct SignInHarness : AppHarness {
    explicit SignInHarness(std::string model = "iPhone")
        : AppHarness({}, deviceFacts(std::move(model), "device"), false, [](Settings& s) {
              s.twitterUrl = "https://twitter.test/";
              s.twitterCallbackUrl = "https://wickora.test/twitter-return";
              s.twitterConsumerKey = "ck";
              s.twitterConsumerSecret = "cs";
              s.facebookUrl = "https://facebook.test/";
          }) {}

    void enter(const std::string& scene) {
        app->engine.scenes().gotoScene(scene);
        advance(300);
    }
    std::string scene() { return app->engine.scenes().currentSceneName(); }
    // A failed line is reported with the driver's reason but does not stop the test, so callers
    // wrap the call in ASSERT_TRUE where later steps depend on it.
    bool run(const std::string& line) {
        const auto r = harness.driver().execute(line);
        if (!r.ok) ADD_FAILURE() << line << ": " << harness.driver().lastFailure();
        return r.ok;
    }
    std::string alertText() {
        auto* a = platform().openAlert();
        return a ? a->message : "";
    }
    void pressAlert(const std::string& button) {
        ASSERT_TRUE(platform().pressAlertButton(button)) << "no button " << button << " on \"" << alertText() << "\"";
        advance(200);
    }
    // Matches any part of the address, in the order sent: "/1/users" also finds "/1/users/u9".
    std::vector<const tessel::RecordedRequest*> requestsTo(const std::string& urlPart) {
        std::vector<const tessel::RecordedRequest*> out;
        for (const auto& r : transport().requests())
            if (r.request.url.find(urlPart) != std::string::npos) out.push_back(&r);
        return out;
    }
    // False both for a hidden field and for one that does not exist.
    bool fieldVisible(const std::string& id) {
        auto* f = platform().textField(id);
        return f && f->isVisible();
    }
};

}  // namespace wickora::test
