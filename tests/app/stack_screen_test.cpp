// The stock screen as the player sees it: empty state, "WOW!" with live times, and the switch back
// to the empty state when the last multiplier runs out. With WICKORA_SHOTS set to a folder, the
// screens are also saved there as pictures (stock-*.png, store.png) to look at.
#include <cstdlib>

#include <gtest/gtest.h>

#include "AppHarness.h"
#include "StockScene.h"

namespace wickora::test {
namespace {

struct StockScreen : ::testing::Test {
    StockScreen() {
        h.parse().setSessionToken("r:session");
        h.parse().setUserId("u1");
        h.parse().setUsername("player");
        h.transport().on("PUT", "/1/users/u1$", [](const tessel::HttpRequest&) { return tessel::FakeReply{200, "{}"}; });
    }
    void open(const std::string& scene) {
        h.app->engine.scenes().gotoScene(scene);
        h.advance(400);  // the texts' fade has ended
    }
    bool onScreen(const std::string& text) { return h.harness.driver().onScreen(text); }
    void shot(const std::string& name) {
        const char* dir = std::getenv("WICKORA_SHOTS");
        if (!dir) return;
        EXPECT_TRUE(h.harness.driver().run("screenshot " + (std::filesystem::path(dir) / name).string()));
    }
    StockScene* scene() { return dynamic_cast<StockScene*>(h.app->engine.scenes().currentScene()); }

    AppHarness h;
};

TEST(StockTime, FormatsHoursMinutesSeconds) {
    EXPECT_EQ(formatStockTime(3600), "01:00:00");
    EXPECT_EQ(formatStockTime(3599), "00:59:59");
    EXPECT_EQ(formatStockTime(61), "00:01:01");
    EXPECT_EQ(formatStockTime(0), "00:00:00");
    EXPECT_EQ(formatStockTime(-5), "00:00:00");
    EXPECT_EQ(formatStockTime(36000), "10:00:00");
}

TEST_F(StockScreen, EmptyStockSendsThePlayerToTheStore) {
    h.app->stackModule.startStackWithData(std::nullopt);
    open("StockScene");
    EXPECT_TRUE(onScreen("Ohh..."));
    EXPECT_TRUE(onScreen("Hurry up!"));
    EXPECT_FALSE(onScreen("WOW!"));
    shot("stock-empty.png");
    ASSERT_TRUE(h.harness.driver().run("tap \"Store\""));
    h.advance(400);
    EXPECT_EQ(h.app->engine.scenes().currentSceneName(), "StoreScene");
    shot("store.png");
}

TEST_F(StockScreen, RunningStockShowsLiveTimesAndEmptiesWhenItRunsOut) {
    h.app->stackModule.startStackWithData(Json::parse(R"([{"type":3,"createTimeInSec":2}])"));
    h.app->stackModule.updateMultilierData(5);
    h.app->stackModule.updateMultilierData(2);
    open("StockScene");
    EXPECT_TRUE(onScreen("WOW!"));
    EXPECT_FALSE(onScreen("Ohh..."));
    EXPECT_TRUE(onScreen("01:00:00"));
    EXPECT_TRUE(onScreen("00:00:02"));
    ASSERT_NE(scene(), nullptr);
    EXPECT_EQ(scene()->shownRows(), 3);
    shot("stock-running.png");
    h.advance(1000);
    EXPECT_TRUE(onScreen("00:59:59"));
    EXPECT_TRUE(onScreen("01:00:00"));  // the waiting 2x
    shot("stock-ticked.png");

    // Only the 3x with 2 s is left: it runs out and the screen turns to its empty state.
    h.app->stackModule.removeTimers();
    h.app->stackModule.startStackWithData(Json::parse(R"([{"type":3,"createTimeInSec":2}])"));
    open("StoreScene");
    open("StockScene");
    EXPECT_EQ(scene()->shownRows(), 1);
    h.advance(2100);
    EXPECT_TRUE(onScreen("Ohh..."));
    EXPECT_FALSE(onScreen("WOW!"));
    EXPECT_EQ(scene()->shownRows(), 0);
}

// The hour runs only while the app runs: a suspension of 5 s leaves the time where it was.
TEST_F(StockScreen, SuspendedAppKeepsTheMultipliersTime) {
    h.app->stackModule.updateMultilierData(2);
    open("StockScene");
    h.advance(2000);
    ASSERT_TRUE(onScreen("00:59:58"));
    auto& driver = h.harness.driver();
    ASSERT_TRUE(driver.run("app suspend"));
    h.advance(5000);
    ASSERT_TRUE(driver.run("app resume"));
    h.advance(100);
    EXPECT_TRUE(onScreen("00:59:58"));
    h.advance(1000);
    EXPECT_TRUE(onScreen("00:59:57"));
}

TEST_F(StockScreen, ListIsRebuiltWhenTheStockChangesSize) {
    h.app->stackModule.startStackWithData(Json::parse(R"([{"type":4,"createTimeInSec":2},{"type":2,"createTimeInSec":50}])"));
    open("StockScene");
    EXPECT_EQ(scene()->shownRows(), 2);
    h.advance(3100);  // the 4x ran out, the 2x runs
    EXPECT_EQ(scene()->shownRows(), 1);
    EXPECT_TRUE(onScreen("00:00:49"));
    EXPECT_FALSE(onScreen("00:00:00"));
}

TEST_F(StockScreen, LeavingTheScreenDetachesItsListener) {
    h.app->stackModule.startStackWithData(Json::parse(R"([{"type":4,"createTimeInSec":100}])"));
    open("StockScene");
    EXPECT_TRUE(static_cast<bool>(h.app->stackModule.Listener));
    open("StoreScene");
    EXPECT_FALSE(static_cast<bool>(h.app->stackModule.Listener));
    h.advance(2000);  // ticks reach no discarded screen
}

}  // namespace
}  // namespace wickora::test
