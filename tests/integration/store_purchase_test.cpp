// A purchase on the store screen in the simulator environment (the simulated LocalStore) credits
// the stock and writes it to the player's record on the real local backend. Skipped when the
// world is not running (scripts/test always starts it).
#include <gtest/gtest.h>

#include "live_device.h"
#include "world_fixture.h"

namespace wickora::test {
namespace {

using StorePurchaseBackend = WorldTest;

TEST_F(StorePurchaseBackend, SimulatedPurchaseWritesTheStockToTheUserRecord) {
    LiveDevice live(settings, {.environment = "simulator"});
    live.harness.advance(50);
    RestClient& parse = live.app->parse;
    Json data{{"username", "it_store_" + suffix}, {"password", "pw store 1"}, {"email", "store" + suffix + "@example.com"},
              {"name", "Store " + suffix}, {"photoTag", 1}, {"countryName", "India"}, {"cumulativeScore", 0},
              {"randomLimits", {{"lower", 1}, {"upper", 10}, {"pUpper", 5}}}, {"multiplier", Json::array()}};
    Json created = live.send([&](ParseCallback cb) { parse.createUser(data, std::move(cb)); });
    ASSERT_TRUE(isSuccess(created)) << created.dump();
    const std::string userId = created.at("response").at("objectId");
    parse.setUserId(userId);
    parse.setUsername(data["username"].get<std::string>());

    live.app->stackModule.startStackWithData(parse.getUserMultiplier());
    live.app->engine.scenes().gotoScene("StoreScene");
    live.harness.advance(400);
    ASSERT_TRUE(live.run("tap \"$2.99\""));
    // The write goes out with the purchase; give it time to land.
    for (int i = 0; i < 40; ++i) live.harness.advance(50);

    Json me = live.send([&](ParseCallback cb) { parse.getMe(std::move(cb)); });
    ASSERT_TRUE(isSuccess(me)) << me.dump();
    const Json stock = me.at("response").value("multiplier", Json());
    ASSERT_TRUE(stock.is_array()) << me.at("response").dump();
    ASSERT_EQ(stock.size(), 1u);
    EXPECT_EQ(stock[0].value("type", 0), 4);
    // At most a few ticks ran while the reply was on its way.
    EXPECT_GE(stock[0].value("createTimeInSec", 0), 3590);
    EXPECT_EQ(live.app->stackModule.currentMultilier, 4);
}

}  // namespace
}  // namespace wickora::test
