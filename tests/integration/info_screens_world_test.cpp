// More apps and news against the local backend world's stand-ins: the feed loads with its banner
// pictures and is kept for the next visit; the news screen's address is the stand-in's page.
// Skipped when the world is not running (scripts/test always starts it).
#include <gtest/gtest.h>

#include <cstdlib>

#include "moreAppScreen.h"
#include "utilities/downloadUserPhotos.h"
#include "display/Image.h"
#include "platform/headless/HeadlessNativeUI.h"
#include "live_device.h"
#include "world_fixture.h"

namespace wickora::test {
namespace {

struct LiveGuest : LiveDevice {
    LiveGuest(const Settings& settings, const std::filesystem::path& dataDir)
        : LiveDevice(settings, {.environment = "simulator", .dataDir = dataDir}) {
        harness.advance(50);
    }
    void enter(const std::string& scene) {
        harness.engine().scenes().gotoScene(scene);
        harness.advance(300);
    }
    moreAppScreen* moreApps() { return dynamic_cast<moreAppScreen*>(harness.engine().scenes().currentScene()); }
};

struct InfoScreensWorld : WorldTest {
    void SetUp() override {
        WorldTest::SetUp();
        if (!IsSkipped()) dataDir = newDataDir("wickora-info");
    }
    std::filesystem::path dataDir;
};

TEST_F(InfoScreensWorld, MoreAppsLoadsTheFeedWithItsBannersAndKeepsIt) {
    std::size_t shown = 0;
    {
        LiveGuest g(settings, dataDir);
        g.enter("moreAppScreen");
        g.waitFor([&] { return !g.app->activityIndicator.isPlaying; });
        auto* alert = g.harness.platform().openAlert();
        ASSERT_FALSE(alert && alert->message == moreAppScreen::kOfflineMessage) << "the feed did not load";
        ASSERT_NE(g.moreApps(), nullptr);
        shown = static_cast<std::size_t>(g.moreApps()->shownRows());
        ASSERT_GT(shown, 0u);
        const Json kept = g.app->utility.getMoreApps();
        ASSERT_TRUE(kept.is_array());
        EXPECT_GT(kept.size(), shown) << "the excluded package is kept but not shown";
        // Every shown banner arrives as a real picture, kept under its package's name.
        const auto rows = moreAppRows(kept, "apple", settings.moreAppsExcludedPackage, "@2x");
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
    LiveGuest again(settings, dataDir);
    again.enter("moreAppScreen");
    EXPECT_FALSE(again.app->activityIndicator.isPlaying);
    EXPECT_EQ(static_cast<std::size_t>(again.moreApps()->shownRows()), shown);
}

TEST_F(InfoScreensWorld, NewsOpensTheStandInsPage) {
    LiveGuest g(settings, dataDir);
    g.enter("NewsScene");
    auto views = g.harness.platform().webViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->currentUrl(), settings.newsPageUrl);
    // The address answers with the news page itself.
    const auto reply = g.fetch(settings.newsPageUrl);
    ASSERT_EQ(reply.status, 200) << reply.errorMessage;
    EXPECT_NE(reply.body.find("Cricket World Cup"), std::string::npos);
}

}  // namespace
}  // namespace wickora::test
