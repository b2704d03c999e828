// More apps and news against the local backend world's stand-ins: the feed loads with its banner
// pictures and is kept for the next visit; the news screen's address is the stand-in's page.
// Skipped when the world is not running (scripts/test always starts it).
#include <gtest/gtest.h>

#include <cstdlib>

#include "live_app.h"
#include "main.h"
#include "moreAppScreen.h"
#include "utilities/downloadUserPhotos.h"
#include "support/HeadlessHarness.h"
#include "display/Image.h"
#include "platform/headless/HeadlessNativeUI.h"

namespace wickora::test {
namespace {

struct LiveGuest {
    LiveGuest(const Settings& settings, const std::filesystem::path& dataDir)
        : harness(tessel::headless::HarnessOptions{.resourceDir = WICKORA_SOURCE_DIR,
                                                   .dataDir = dataDir,
                                                   .device = device(),
                                                   .liveNetwork = true}) {
        app = startUp(harness.engine(), StartUpOptions{.settings = settings});
        harness.advance(50);
    }
    ~LiveGuest() { app.reset(); }
    static tessel::DeviceFacts device() {
        tessel::DeviceFacts d;
        d.model = "iPhone";
        d.platformName = "iPhone OS";
        d.pixelWidth = 640;
        d.pixelHeight = 1136;
        return d;
    }
    void enter(const std::string& scene) {
        harness.engine().scenes().gotoScene(scene);
        harness.advance(300);
    }
    moreAppScreen* moreApps() { return dynamic_cast<moreAppScreen*>(harness.engine().scenes().currentScene()); }

    tessel::headless::HeadlessHarness harness;
    std::unique_ptr<App> app;
};

struct InfoScreensWorld : ::testing::Test {
    void SetUp() override {
        std::string why;
        settings = worldSettings(why);
        if (!settings) GTEST_SKIP() << "no settings file: " << why;
        dataDir = tessel::headless::makeTemporaryDirectory("wickora-info");
    }
    void TearDown() override {
        std::error_code ec;
        if (!dataDir.empty()) std::filesystem::remove_all(dataDir, ec);
    }
    std::optional<Settings> settings;
    std::filesystem::path dataDir;
};

TEST_F(InfoScreensWorld, MoreAppsLoadsTheFeedWithItsBannersAndKeepsIt) {
    std::size_t shown = 0;
    {
        LiveGuest g(*settings, dataDir);
        g.enter("moreAppScreen");
        g.harness.driver().waitUntil([&] { return !g.app->activityIndicator.isPlaying; }, 10000);
        if (auto* alert = g.harness.platform().openAlert(); alert && alert->message == moreAppScreen::kOfflineMessage)
            GTEST_SKIP() << "the backend world is not running (scripts/backend up)";
        ASSERT_NE(g.moreApps(), nullptr);
        shown = static_cast<std::size_t>(g.moreApps()->shownRows());
        ASSERT_GT(shown, 0u);
        const Json kept = g.app->utility.getMoreApps();
        ASSERT_TRUE(kept.is_array());
        EXPECT_GT(kept.size(), shown) << "the excluded package is kept but not shown";
        // Every shown banner arrives as a real picture, kept under its package's name.
        const auto rows = moreAppRows(kept, "apple", settings->moreAppsExcludedPackage, "@2x");
        ASSERT_EQ(rows.size(), shown);
        const auto& dirs = g.harness.engine().directories();
        EXPECT_TRUE(g.harness.driver().waitUntil(
            [&] {
                for (const auto& row : rows) {
                    const auto path = dirs.resolve(safePhotoName(row.bannerFile), tessel::BaseDir::Documents);
                    if (!path || !tessel::probeImage(path->string()).ok) return false;
                }
                return true;
            },
            10000));
        if (const char* shots = std::getenv("WICKORA_SHOTS")) {
            EXPECT_TRUE(g.harness.driver().run("screenshot " + (std::filesystem::path(shots) / "moreapps-world.png").string()));
        }
        g.harness.driver().execute("tap id=" + rows.front().bannerFile);
        EXPECT_EQ(g.harness.platform().openedUrls(), std::vector<std::string>{rows.front().link});
    }
    // A later visit shows the kept feed at once, without the busy indicator.
    LiveGuest again(*settings, dataDir);
    again.enter("moreAppScreen");
    EXPECT_FALSE(again.app->activityIndicator.isPlaying);
    EXPECT_EQ(static_cast<std::size_t>(again.moreApps()->shownRows()), shown);
}

TEST_F(InfoScreensWorld, NewsOpensTheStandInsPage) {
    LiveGuest g(*settings, dataDir);
    g.enter("NewsScene");
    auto views = g.harness.platform().webViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->currentUrl(), settings->newsPageUrl);
    // The address answers with the news page itself.
    std::optional<tessel::HttpEvent> reply;
    g.harness.engine().network().request({.method = "GET", .url = settings->newsPageUrl}, [&](const tessel::HttpEvent& e) {
        if (e.phase == tessel::HttpEvent::Phase::Ended) reply = e;
    });
    g.harness.driver().waitUntil([&] { return reply.has_value(); }, 10000);
    ASSERT_TRUE(reply);
    if (reply->isError) GTEST_SKIP() << "the backend world is not running (scripts/backend up)";
    EXPECT_EQ(reply->status, 200);
    EXPECT_NE(reply->body.find("Cricket World Cup"), std::string::npos);
}

}  // namespace
}  // namespace wickora::test
