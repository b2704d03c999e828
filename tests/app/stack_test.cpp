// The multiplier stock on the virtual clock: which entry runs, how purchases are placed, when the
// device and backend copies are written.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "utilities/StackModule.h"

namespace wickora::test {
namespace {

using Entries = std::vector<MultiplierEntry>;

// Runs the multiplier stock second by second and compares the list in memory with its device copy
// and the bodies sent to the backend. The fixture signs a player in, answers the user update with
// success and empties the request log, so later counts cover just the test's own writes. Time
// moves through run(), which adds 20 ms to each call; those extras add up, so fifty calls in one
// test would produce an additional tick. The front entry is the one that counts down, and the
// others wait with their seconds unchanged.
struct StackFixture : ::testing::Test {
    StackFixture() {
        h.parse().setSessionToken("r:session");
        h.parse().setUserId("u1");
        h.parse().setUsername("player");
        h.transport().on("PUT", "/1/users/u1$", [](const tessel::HttpRequest&) { return tessel::FakeReply{200, "{}"}; });
        // A quiet screen: the stock runs whatever screen is shown, and the menu's own work stays out.
        h.app->engine.scenes().gotoScene("LoginScene");
        h.advance();
        // Comes after the advance, so that requests caused by start-up are sent and then
        // forgotten.
        h.transport().clearLog();
    }
    StackModule& stack() { return h.app->stackModule; }
    // Seconds of running time, plus a frame so the tick of the last second has fired.
    void run(double seconds) { h.advance(seconds * 1000 + 20); }
    // Bodies come back in sending order, so back() is the latest state the backend was given.
    std::vector<Json> backendWrites() {
        std::vector<Json> bodies;
        for (const auto& r : h.harness.transport().requests())
            if (r.request.method == "PUT" && r.request.url.ends_with("/users/u1")) bodies.push_back(Json::parse(r.request.body));
        return bodies;
    }
    // Without a saved copy this gives a null value, which differs from the empty array written
    // when the stock runs out.
    Json deviceCopy() const { return h.app->parse.getUserMultiplier().value_or(Json()); }

    AppHarness h;
};

TEST_F(StackFixture, StrongerPurchaseRunsAtOnceAndTheDisplacedEntryKeepsItsSeconds) {
    stack().startStackWithData(Json::parse(R"([{"type":2,"createTimeInSec":1000}])"));
    run(10);
    stack().updateMultilierData(4);
    EXPECT_EQ(stack().currentMultilier, 4);
    // Ten of the 1000 seconds were used before the purchase, so the displaced 2x waits with 990
    // and resumes from there an hour later.
    EXPECT_EQ(stack().getAllMultilierValue(), (Entries{{4, 3600}, {2, 990}}));
    run(3600);
    EXPECT_EQ(stack().currentMultilier, 2);
    EXPECT_EQ(stack().getAllMultilierValue(), (Entries{{2, 990}}));
    run(990);
    EXPECT_EQ(stack().currentMultilier, 1);
    EXPECT_TRUE(stack().getAllMultilierValue().empty());
}

// Equal strength does not displace the running entry, and the two are not merged: the new hour
// starts at its full 3600 once the first entry has used its last second.
TEST_F(StackFixture, EqualPurchaseWaitsUntilTheRunningEntryEnds) {
    stack().startStackWithData(Json::parse(R"([{"type":3,"createTimeInSec":1000}])"));
    stack().updateMultilierData(3);
    EXPECT_EQ(stack().getAllMultilierValue(), (Entries{{3, 1000}, {3, 3600}}));
    run(999);
    EXPECT_EQ(stack().getAllMultilierValue(), (Entries{{3, 1}, {3, 3600}}));
    run(1);
    EXPECT_EQ(stack().getAllMultilierValue(), (Entries{{3, 3600}}));
    EXPECT_EQ(stack().currentMultilierSeconds, 3600);
    run(1);
    EXPECT_EQ(stack().getAllMultilierValue(), (Entries{{3, 3599}}));
}

TEST_F(StackFixture, WeakerPurchaseQueuesByStrength) {
    struct Case {
        const char* saved;
        int bought;
        Entries expected;
    };
    // Saved lists may be unsorted, as in the first row. The last row shows the tie rule among
    // waiting entries: the 4x just bought goes ahead of the 4x already waiting, but still behind
    // the running 5x.
    const Case cases[] = {
        {R"([{"type":3,"createTimeInSec":3600},{"type":5,"createTimeInSec":200}])", 2, {{5, 200}, {3, 3600}, {2, 3600}}},
        {R"([{"type":5,"createTimeInSec":200},{"type":2,"createTimeInSec":50}])", 3, {{5, 200}, {3, 3600}, {2, 50}}},
        {R"([{"type":5,"createTimeInSec":200},{"type":4,"createTimeInSec":50}])", 4, {{5, 200}, {4, 3600}, {4, 50}}},
    };
    for (const auto& c : cases) {
        // Needed between rows, because a start is ignored while an entry is still running.
        stack().removeTimers();
        stack().startStackWithData(Json::parse(c.saved));
        stack().updateMultilierData(c.bought);
        EXPECT_EQ(stack().getAllMultilierValue(), c.expected) << c.saved;
        EXPECT_EQ(stack().currentMultilier, 5);
    }
    // The running 5x was only paused for the purchase.
    run(1);
    EXPECT_EQ(stack().getAllMultilierValue().front(), (MultiplierEntry{5, 199}));
}

TEST_F(StackFixture, PurchaseIsWrittenToBothCopies) {
    stack().startStackWithData(std::nullopt);
    stack().updateMultilierData(3);
    const Json expected = Json::parse(R"([{"type":3,"createTimeInSec":3600}])");
    EXPECT_EQ(deviceCopy(), expected);
    // The device copy is already checked above, as it is written during the purchase itself. The
    // backend request needs the clock to move before it shows in the log.
    h.advance();
    ASSERT_EQ(backendWrites().size(), 1u);
    EXPECT_EQ(backendWrites().back(), Json({{"multiplier", expected}}));
}

TEST_F(StackFixture, LastExpiryGoesToFactorOneWritesAnEmptyListAndTellsTheListener) {
    stack().startStackWithData(Json::parse(R"([{"type":2,"createTimeInSec":3}])"));
    std::vector<std::optional<int>> heard;
    // An event carries the tick count, and a call without an event signals that the stock ran out.
    // Three seconds therefore give 1, 2, 3 and then one empty call.
    stack().attachListener([&](const std::optional<tessel::TimerEvent>& e) {
        heard.push_back(e ? std::optional<int>(e->count) : std::nullopt);
    });
    run(3);
    EXPECT_EQ(stack().currentMultilier, 1);
    EXPECT_FALSE(stack().isRunning);
    EXPECT_EQ(heard, (std::vector<std::optional<int>>{1, 2, 3, std::nullopt}));
    EXPECT_EQ(deviceCopy(), Json::array());
    ASSERT_EQ(backendWrites().size(), 1u);
    EXPECT_EQ(backendWrites().back(), Json({{"multiplier", Json::array()}}));
    run(5);
    EXPECT_EQ(heard.size(), 4u);  // no timer is left
}

TEST_F(StackFixture, AListenerWhoseOwnerEndedHearsNoTick) {
    stack().startStackWithData(Json::parse(R"([{"type":2,"createTimeInSec":100}])"));
    for (bool ownerEnds : {false, true}) {
        SCOPED_TRACE(ownerEnds ? "owner ended" : "owner lives");
        auto owner = std::make_unique<tessel::Lifetime>();
        int ticks = 0;
        // The listener is tied to the owner's lifetime. Ending the owner silences the listener but
        // leaves the timer alone.
        stack().attachListener([&](const std::optional<tessel::TimerEvent>&) { ++ticks; }, owner.get());
        if (ownerEnds) owner.reset();
        run(2);
        EXPECT_EQ(ticks, ownerEnds ? 0 : 2);
        // Both rounds use the same stock: 100 less two seconds is 98, and after the second round
        // 96, although nobody was listening.
        EXPECT_EQ(stack().totalMultiplierData.front().createTimeInSec, ownerEnds ? 96 : 98);  // the stock runs on
    }
}

// Ticks are counted from the start: the device is written at 5, 10 and so on, the backend at 60.
// At tick 59 the device copy is still the one from tick 55, 3600 - 55 = 3545, and at tick 60 both
// hold 3540.
TEST_F(StackFixture, DeviceCopyEveryFiveTicksBackendEverySixty) {
    stack().startStackWithData(Json::parse(R"([{"type":4,"createTimeInSec":3600}])"));
    run(4);
    EXPECT_FALSE(h.app->parse.getUserMultiplier().has_value());
    run(1);
    EXPECT_EQ(deviceCopy(), Json::parse(R"([{"type":4,"createTimeInSec":3595}])"));
    EXPECT_TRUE(backendWrites().empty());
    run(54);
    EXPECT_EQ(deviceCopy(), Json::parse(R"([{"type":4,"createTimeInSec":3545}])"));  // tick 55
    EXPECT_TRUE(backendWrites().empty());
    run(1);
    const Json at60 = Json::parse(R"([{"type":4,"createTimeInSec":3540}])");
    EXPECT_EQ(deviceCopy(), at60);
    ASSERT_EQ(backendWrites().size(), 1u);
    EXPECT_EQ(backendWrites().back(), Json({{"multiplier", at60}}));
}

TEST_F(StackFixture, StartingAgainWhileRunningKeepsTheRunningStock) {
    stack().startStackWithData(Json::parse(R"([{"type":2,"createTimeInSec":100}])"));
    run(10);
    // The second list is dropped whole, even though its 5x is stronger. Only a purchase can
    // displace a running entry.
    stack().startStackWithData(Json::parse(R"([{"type":5,"createTimeInSec":3600}])"));
    EXPECT_EQ(stack().getAllMultilierValue(), (Entries{{2, 90}}));
    EXPECT_EQ(stack().currentMultilier, 2);
}

TEST_F(StackFixture, SavedListIsSortedAndEntriesWithoutTimeAreDropped) {
    // The 5x has no seconds left and the last entry has no time at all, so both go. Of the rest,
    // the 4x moves to the front and runs.
    stack().startStackWithData(Json::parse(
        R"([{"type":2,"createTimeInSec":10},{"type":5,"createTimeInSec":0},{"type":4,"createTimeInSec":7},{"type":"x"}])"));
    EXPECT_EQ(stack().getAllMultilierValue(), (Entries{{4, 7}, {2, 10}}));
    EXPECT_EQ(stack().currentMultilier, 4);
}

TEST_F(StackFixture, SignOutSavesBothCopiesThenEmptiesTheStock) {
    stack().startStackWithData(Json::parse(R"([{"type":3,"createTimeInSec":100}])"));
    run(2);
    // The list is saved before it is emptied, so the backend receives the remaining 98 seconds and
    // not an empty array.
    stack().stopStackAndUpdateParse();
    EXPECT_EQ(stack().currentMultilier, 1);
    EXPECT_TRUE(stack().getAllMultilierValue().empty());
    h.advance();
    ASSERT_EQ(backendWrites().size(), 1u);
    EXPECT_EQ(backendWrites().back(), Json::parse(R"({"multiplier":[{"type":3,"createTimeInSec":98}]})"));
    run(5);
    EXPECT_EQ(backendWrites().size(), 1u);  // stopped
}

// No session is set here, so the purchase reaches the device copy and causes no request at all.
TEST(StackGuest, GuestStockStaysOnTheDevice) {
    AppHarness h;
    h.transport().clearLog();
    h.app->stackModule.updateMultilierData(2);
    h.advance();
    EXPECT_TRUE(h.transport().requests().empty());
    EXPECT_EQ(h.app->parse.getUserMultiplier(), Json::parse(R"([{"type":2,"createTimeInSec":3600}])"));
}

}  // namespace
}  // namespace wickora::test
