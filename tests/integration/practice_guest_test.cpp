// A guest practises a whole quiz from the main menu against the local backend world: splash,
// menu, category choice, getFiveQuestions, five question cards, the practice result. One process
// on a virtual clock; skipped when the world is not running (scripts/test always starts it).
#include <gtest/gtest.h>

#include <cstdlib>

#include "main.h"
#include "automation/Driver.h"
#include "support/HeadlessHarness.h"
#include "platform/headless/HeadlessPlatform.h"

namespace wickora::test {
namespace {

struct LiveGuest {
    LiveGuest(const Settings& settings, const std::filesystem::path& dataDir) {
        tessel::EngineConfig config;
        config.resourceDir = WICKORA_SOURCE_DIR;
        config.dataDir = dataDir;
        config.device.model = "iPhone";
        config.device.platformName = "iPhone OS";
        config.device.environment = "simulator";
        config.device.pixelWidth = 640;
        config.device.pixelHeight = 1136;
        engine = std::make_unique<tessel::Engine>(clock, std::move(config), tessel::headless::HeadlessPlatform::factory());
        platform = tessel::headless::HeadlessPlatform::of(*engine);
        driver = std::make_unique<tessel::Driver>(*engine, platform->automation(),
                                                  [this](double ms) { engine->runtime().advance(ms); });
        app = startUp(*engine, StartUpOptions{.settings = settings});
        engine->runtime().advance(50);
    }
    ~LiveGuest() {
        app.reset();
        driver.reset();
        engine.reset();
    }
    bool run(const std::string& line) {
        const bool ok = driver->run(line);
        if (!ok) ADD_FAILURE() << driver->lastFailure();
        return ok;
    }

    tessel::VirtualClock clock;
    std::unique_ptr<tessel::Engine> engine;
    tessel::headless::HeadlessPlatform* platform = nullptr;
    std::unique_ptr<tessel::Driver> driver;
    std::unique_ptr<App> app;
};

std::optional<Settings> worldSettings(std::string& why) {
    const char* env = std::getenv("WICKORA_SETTINGS");
    std::filesystem::path file = env && *env ? env : WICKORA_SETTINGS_FILE;
    return settingsFromFile(file, why);
}

TEST(PracticeAgainstTheWorld, AGuestPractisesAFullQuizFromTheMenu) {
    std::string why;
    auto settings = worldSettings(why);
    if (!settings) GTEST_SKIP() << "no settings file: " << why;
    const auto dataDir = tessel::headless::makeTemporaryDirectory("wickora-practice");
    {
        LiveGuest g(*settings, dataDir);
        ASSERT_TRUE(g.run("expect-scene Splash"));
        ASSERT_TRUE(g.run("wait-scene MenuScene 3000"));
        ASSERT_TRUE(g.app->parse.isGuestUser());
        ASSERT_TRUE(g.run("tap \"Us as Guest\""));  // the greeting prompt first
        ASSERT_TRUE(g.run("tap \"Practice\""));
        ASSERT_TRUE(g.run("expect-alert \"In which category you want to play?\""));
        ASSERT_TRUE(g.run("alert \"IPL\""));
        // The first reply tells whether the world runs at all.
        g.driver->waitUntil([&] { return !g.app->activityIndicator.isPlaying; }, 15000);
        if (g.engine->scenes().currentSceneName() != "QuestionScreen" &&
            g.platform->openAlert() && g.platform->openAlert()->message == Utilities::kOfflineMessage) {
            GTEST_SKIP() << "the backend world is not running (scripts/backend up)";
        }
        ASSERT_TRUE(g.run("wait-scene QuestionScreen 3000"));
        ASSERT_TRUE(g.run("expect \"Practice\""));
        for (int card = 1; card <= 5; ++card) {
            SCOPED_TRACE(card);
            ASSERT_TRUE(g.run("tap id=answer1"));
            ASSERT_TRUE(g.run("tap id=next"));  // practice waits for the player after each answer
        }
        ASSERT_TRUE(g.run("wait-scene MatchScreen 5000"));
        ASSERT_TRUE(g.run("expect-part \"in this practice session.\""));
        ASSERT_TRUE(g.run("expect \"Practice again\""));
    }
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}

}  // namespace
}  // namespace wickora::test
