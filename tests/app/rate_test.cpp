// The rate prompt: each answer, and whether the prompt comes again after a restart of the app on
// the same storage.
#include "menu_fixture.h"

#include "utilities/RatePrompt.h"

namespace wickora::test {
namespace {

// The app started with the store ids the rating pop-up needs.
struct RatingApp {
    RatingApp(const std::filesystem::path& dataDir, const std::string& model)
        : harness({.resourceDir = WICKORA_SOURCE_DIR,
                   .dataDir = dataDir,
                   .device = deviceFacts(model),
                   .contentWidth = contentWidthFor(model)}) {
        StartUpOptions options;
        options.settings = testSettings();
        options.settings.iosStoreId = "123456789";
        options.settings.androidPackageName = "com.example.wickora";
        app = startUp(harness.engine(), std::move(options));
        harness.advance(50);
    }
    ~RatingApp() { app.reset(); }
    // Asks as the menu does and answers; an empty answer cancels the alert.
    bool asked() {
        rateWithPop(*app);
        harness.advance(50);
        auto* alert = harness.platform().openAlert();
        return alert && alert->message == ratePrompt::kQuestion;
    }
    tessel::headless::HeadlessHarness harness;
    std::unique_ptr<App> app;
};

TEST(RatePrompt, AsksWithTheThreeAnswers) {
    KeptDataDir dir;
    RatingApp a(dir.path, "iPhone");
    ASSERT_TRUE(a.asked());
    const auto* alert = a.harness.platform().openAlert();
    EXPECT_EQ(alert->title, "Wickora");
    EXPECT_EQ(alert->buttons, (std::vector<std::string>{"Rate Us", "Remind Later", "Never Remind"}));
}

TEST(RatePrompt, EachAnswerDecidesWhetherThePromptComesAgainAfterARestart) {
    struct Case {
        const char* answer;  // empty: closed without a button
        bool opensStore;
        bool asksAgain;
    };
    const Case cases[] = {
        {"Rate Us", true, false},
        {"Remind Later", false, true},
        {"Never Remind", false, false},
        {"", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.answer ? c.answer : "cancelled");
        KeptDataDir dir;
        {
            RatingApp first(dir.path, "iPhone");
            ASSERT_TRUE(first.asked());
            auto& platform = first.harness.platform();
            ASSERT_TRUE(*c.answer ? platform.pressAlertButton(c.answer) : platform.cancelOpenAlert());
            first.harness.advance(50);
            EXPECT_EQ(platform.ratePopups(), c.opensStore ? std::vector<std::string>{"123456789"}
                                                           : std::vector<std::string>{});
        }
        RatingApp restarted(dir.path, "iPhone");
        EXPECT_EQ(restarted.asked(), c.asksAgain);
        EXPECT_EQ(ratePrompt::isAnswered(*restarted.app), !c.asksAgain);
    }
}

TEST(RatePrompt, RateOpensTheStoreOfTheDeviceAndEndsThePrompt) {
    struct Case {
        const char* model;
        const char* storeId;
    };
    for (const Case& c : {Case{"iPhone", "123456789"}, Case{"Nexus 5", "com.example.wickora"}}) {
        SCOPED_TRACE(c.model);
        KeptDataDir dir;
        RatingApp a(dir.path, c.model);
        rate(*a.app);  // as the settings screen offers it, without the prompt
        EXPECT_EQ(a.harness.platform().ratePopups(), std::vector<std::string>{c.storeId});
        EXPECT_FALSE(a.asked());
    }
}

}  // namespace
}  // namespace wickora::test
