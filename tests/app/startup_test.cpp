// Start-up: the device record and content area from the model and screen, fonts by platform,
// diagnostics only in the simulator, the Android back key, and the first scene.
#include <gtest/gtest.h>

#include "AppHarness.h"

namespace wickora::test {
namespace {

// Detection is checked by calling detectDevice directly on made-up facts, while the start-up tests
// build a complete app on a headless harness and read the result from its public fields. Model
// name, environment and pixel size all enter through deviceFacts, so a case changes behaviour only
// by changing those facts. The back key is covered twice: first as a plain function from key,
// phase and action to a consumed flag, then through the engine's key event with the app's own
// handler in place. Most checks run in loops over tables, and the model or key is printed on
// failure to tell the rows apart.
TEST(Device, DetectionByModelName) {
    struct Case {
        const char* model;
        bool apple, android, google, kindle, nook, ipad;
        double keyboard;
    };
    // Exactly one of google, kindle and nook is set on each Android row, so a Kindle or Nook is
    // not also counted as a Google device. The keyboard height follows the iPad flag: 107 for both
    // iPads and 216 for everything else, Android included.
    for (const auto& c : std::vector<Case>{{"iPhone", true, false, false, false, false, false, 216},
                                           {"iPad", true, false, false, false, false, true, 107},
                                           {"iPad Air", true, false, false, false, false, true, 107},
                                           {"KFTT", false, true, false, true, false, false, 216},
                                           {"Kindle Fire", false, true, false, true, false, false, 216},
                                           {"WFJWI", false, true, false, true, false, false, 216},
                                           {"Nook HD", false, true, false, false, true, false, 216},
                                           {"BNRV200", false, true, false, false, true, false, 216},
                                           {"Nexus 5", false, true, true, false, false, false, 216}}) {
        Device d = detectDevice(deviceFacts(c.model, "device"));
        EXPECT_EQ(d.isApple, c.apple) << c.model;
        EXPECT_EQ(d.isAndroid, c.android) << c.model;
        EXPECT_EQ(d.isGoogle, c.google) << c.model;
        EXPECT_EQ(d.isKindleFire, c.kindle) << c.model;
        EXPECT_EQ(d.isNook, c.nook) << c.model;
        EXPECT_EQ(d.is_iPad, c.ipad) << c.model;
        EXPECT_EQ(d.keyboardHeight, c.keyboard) << c.model;
        EXPECT_FALSE(d.isSimulator);
    }
}

TEST(Device, TallWhenMoreThanOneAndAHalf) {
    // The limit is height over width and it is strict: 1136 / 640 = 1.775 is tall, 1024 / 768 =
    // 1.33 is not, and 960 / 640 is exactly 1.5 and so still not tall.
    EXPECT_TRUE(detectDevice(deviceFacts("iPhone", "device", 640, 1136)).isTall);
    EXPECT_FALSE(detectDevice(deviceFacts("iPad", "device", 768, 1024)).isTall);
    EXPECT_FALSE(detectDevice(deviceFacts("iPhone", "device", 640, 960)).isTall);
}

TEST(StartUp, ContentAreaFromModelAndPixels) {
    struct Case {
        const char* model;
        int pw, ph;
        double w, h;
    };
    // The model picks the width and the pixels then give the height as width * ph / pw. For
    // example 320 * 1136 / 640 = 568, and 360 * 1024 / 768 = 480. The plain "iPad" gets 360 while
    // "iPad Air" gets 320, although detection flags both as iPads.
    for (const auto& c : std::vector<Case>{{"iPhone", 640, 1136, 320, 568},
                                           {"iPhone", 640, 960, 320, 480},
                                           {"iPad", 768, 1024, 360, 480},
                                           {"iPad Air", 768, 1024, 320, 426.6666666666667}}) {
        AppHarness h({}, deviceFacts(c.model, "simulator", c.pw, c.ph));
        EXPECT_EQ(h.app->_W, c.w) << c.model;
        // The last row's height, 320 * 1024 / 768, has no exact binary form, so heights are
        // compared with a few units of rounding allowed.
        EXPECT_DOUBLE_EQ(h.app->_H, c.h) << c.model;
        EXPECT_EQ(h.app->_w, c.w / 2);
        EXPECT_DOUBLE_EQ(h.app->_h, c.h / 2);
    }
}

TEST(StartUp, FontsByPlatform) {
    AppHarness sim({}, deviceFacts("iPhone", "simulator"));
    AppHarness android({}, deviceFacts("Nexus 5", "device"));
    AppHarness ios({}, deviceFacts("iPhone", "device"));
    // The two family names swap places between platforms: Android has the plain name first, iOS
    // has it second, and the simulator uses the plain name for both.
    EXPECT_EQ(std::make_pair(sim.app->FONT1, sim.app->FONT2), std::make_pair(std::string("Ebrima"), std::string("Ebrima")));
    EXPECT_EQ(std::make_pair(android.app->FONT1, android.app->FONT2),
              std::make_pair(std::string("Ebrima"), std::string("Ebrima Nagreta")));
    EXPECT_EQ(std::make_pair(ios.app->FONT1, ios.app->FONT2),
              std::make_pair(std::string("Ebrima Nagreta"), std::string("Ebrima")));
    EXPECT_EQ(ios.app->FONT3, "DS-Digital");
}

TEST(StartUp, DiagnosticsOnlyInTheSimulator) {
    AppHarness sim({}, deviceFacts("iPhone", "simulator"));
    AppHarness phone({}, deviceFacts("iPhone", "device"));
    // Start-up may have logged lines of its own, so the counts are taken first and only the growth
    // after one more line is compared.
    const auto simLines = sim.platform().logLines().size();
    const auto phoneLines = phone.platform().logLines().size();
    sim.app->engine.log("a diagnostic line");
    phone.app->engine.log("a diagnostic line");
    EXPECT_EQ(sim.platform().logLines().size(), simLines + 1);
    EXPECT_EQ(phone.platform().logLines().size(), phoneLines);
}

TEST(StartUp, EndsOnTheSplashWithTheGlobalsSetUp) {
    AppHarness h;
    EXPECT_EQ(h.harness.engine().scenes().currentSceneName(), "Splash");
    EXPECT_TRUE(h.platform().statusBarHidden());
    EXPECT_EQ(h.platform().analyticsKey(), std::string(20, 'Z'));
    EXPECT_EQ(h.app->parse.appId, std::string(40, 'A'));
    EXPECT_FALSE(h.app->parse.showStatus);
    EXPECT_EQ(h.app->stackModule.currentMultilier, 1);
    EXPECT_FALSE(h.app->activityIndicator.isPlaying);
    // This value belongs to Utilities and not to the app object, so every app in the process
    // shares it.
    EXPECT_EQ(Utilities::scoresPerQuestion, 10);
}

TEST(BackKey, TableOfKeysAndPhases) {
    struct Case {
        const char* key;
        tessel::KeyEvent::Phase phase;
        bool actionSet, consumed, runs;
    };
    using P = tessel::KeyEvent::Phase;
    // A press of the back key with an action set is consumed without running it, so the action
    // runs once per press and release pair, on the release. Without an action the released back
    // key is not consumed.
    for (const auto& c : std::vector<Case>{{"back", P::Up, true, true, true},
                                           {"back", P::Up, false, false, false},
                                           {"back", P::Down, true, true, false},
                                           {"volumeUp", P::Down, false, false, false},
                                           {"volumeDown", P::Up, false, true, false},
                                           {"menu", P::Down, false, true, false}}) {
        int runs = 0;
        BackAction action;
        // Without an assignment the action stays an empty function, which the handler has to test
        // before calling.
        if (c.actionSet) action = [&] { ++runs; };
        EXPECT_EQ(handleHardwareKey({c.key, c.phase}, action), c.consumed) << c.key;
        EXPECT_EQ(runs, c.runs ? 1 : 0) << c.key;
    }
}

TEST(BackKey, OnAndroidTheReleasedBackKeyRunsTheCurrentAction) {
    AppHarness h({}, deviceFacts("Nexus 5", "device"));
    auto& events = h.harness.engine().events();
    EXPECT_FALSE(events.key.emit({"back", tessel::KeyEvent::Phase::Up}));  // nothing set: the system leaves
    int runs = 0;
    // The handler must look this field up when the key arrives. If it kept a copy from start-up it
    // would still hold the empty action, and the second emit would return false.
    h.app->_globalBackButton = [&] { ++runs; };  // set after the handler was installed
    EXPECT_TRUE(events.key.emit({"back", tessel::KeyEvent::Phase::Up}));
    EXPECT_EQ(runs, 1);
}

TEST(BackKey, NotInstalledOnApple) {
    AppHarness h({}, deviceFacts("iPhone", "device"));
    // An empty optional means no handler was created, so this checks the missing installation
    // itself and not just a handler that ignores keys.
    EXPECT_FALSE(h.app->backKeyHandler.has_value());
}

}  // namespace
}  // namespace wickora::test
