#pragma once
// An app started on the headless platform, with a screen group to put widgets on (the current
// scene's view) and touch helpers in content units.
#include "AppHarness.h"
#include "display/Stage.h"

namespace wickora::test {

struct UiFixture {
    explicit UiFixture(tessel::DeviceFacts device = deviceFacts("iPhone")) : h({}, device) {}

    App& app() { return *h.app; }
    tessel::Stage& stage() { return h.app->engine.stage(); }
    tessel::Group& screen() { return h.app->engine.scenes().currentScene()->view(); }
    void touch(tessel::TouchPhase phase, double x, double y) { stage().touchContent(1, phase, x, y); }
    void tap(double x, double y) {
        stage().tapContent(x, y);
        h.advance(20);
    }
    int soundsPlayed(const std::string& file) {
        int n = 0;
        for (const auto& s : h.platform().soundsPlayed())
            if (s.file.find(file) != std::string::npos) ++n;
        return n;
    }
    void signIn() {
        h.app->parse.setSessionToken("r:session");
        h.app->parse.setUserId("user1");
    }

    AppHarness h;
};

}  // namespace wickora::test
