// The alert wrapper (one alert at a time, a replaced alert's listener hears 1000) and reading
// backend records with their fallbacks.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "utilities/cloudFunctions.h"
#include "utilities/records.h"

namespace wickora::test {
namespace {

// The first alert is given 20 ms to open, so it is replaced while on screen. The second request
// closes it and tells its listener at once or soon after, but opens its own alert later: at 50 ms
// nothing is open, at 150 ms "two" is.
TEST(AlertWrapper, ASecondAlertReplacesTheFirstAfter100ms) {
    AppHarness h;
    std::vector<int> first, second;
    h.app->alertHandler.showAlert("Wickora", "one", {"OK"}, [&](const tessel::AlertEvent& e) { first.push_back(e.index); });
    h.advance(20);
    // Without an open alert here the test would cover replacement before showing, which is the
    // next test's subject.
    ASSERT_NE(h.platform().openAlert(), nullptr);
    h.app->alertHandler.showAlert("Wickora", "two", {"A", "B"}, [&](const tessel::AlertEvent& e) { second.push_back(e.index); });
    h.advance(50);
    // 1000 marks a replacement and lies far from the button indexes, which count from 1, so a
    // listener can tell the two apart.
    EXPECT_EQ(first, std::vector<int>{1000});
    EXPECT_EQ(h.platform().openAlert(), nullptr);  // the new one waits its 100 ms
    h.advance(100);
    ASSERT_NE(h.platform().openAlert(), nullptr);
    EXPECT_EQ(h.platform().openAlert()->message, "two");
    h.platform().pressAlertButton("B");
    h.advance(20);
    // "B" is the second button, hence 2. Comparing the whole vector also proves that the listener
    // ran once and did not hear 1000.
    EXPECT_EQ(second, std::vector<int>{2});
}

// No time passes between the two requests, so the first alert is replaced while it is still a
// request. Its listener must hear 1000 all the same, or a caller waiting for an answer would hang.
TEST(AlertWrapper, TwoRequestsInOneFrameNeverShowTogether) {
    AppHarness h;
    std::vector<int> first;
    h.app->alertHandler.showAlert("Wickora", "one", {"OK"}, [&](const tessel::AlertEvent& e) { first.push_back(e.index); });
    h.app->alertHandler.showAlert("Wickora", "two", {"OK"});
    h.advance(200);
    // openAlert() gives a single alert and could not reveal two at once, so the open ones are
    // counted over the platform's whole record.
    int open = 0;
    for (const auto& a : h.platform().alerts()) open += a.open ? 1 : 0;
    EXPECT_EQ(open, 1);
    EXPECT_EQ(h.platform().openAlert()->message, "two");
    EXPECT_EQ(first, std::vector<int>{1000});
}

// A listener may capture things that die with its owner. Passing the owner's Lifetime to showAlert
// ties the two: once it is destroyed, neither a button press nor a replacement may reach the
// listener. Two rows with a living owner show that the same closings are otherwise reported, with
// 1 and 1000.
TEST(AlertWrapper, AListenerWhoseOwnerEndedHearsNothingHoweverItsAlertCloses) {
    enum class Close { ByButton, ReplacedOnScreen, ReplacedBeforeShown };
    struct Case {
        const char* what;
        Close close;
        bool ownerEnds;
        std::vector<int> heard;
    };
    const Case cases[] = {
        {"button, owner lives", Close::ByButton, false, {1}},
        {"button, owner ended", Close::ByButton, true, {}},
        {"replaced on screen, owner ended", Close::ReplacedOnScreen, true, {}},
        {"replaced before shown, owner lives", Close::ReplacedBeforeShown, false, {1000}},
        {"replaced before shown, owner ended", Close::ReplacedBeforeShown, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppHarness h;
        h.app->alertHandler.showAlert("Wickora", "warm-up", {"OK"});  // later alerts wait their 100 ms
        h.advance(20);
        h.platform().pressAlertButton("OK");
        h.advance(200);
        // Held by pointer so that the test can end the owner at a chosen moment, while the alert
        // is still pending or open.
        auto owner = std::make_unique<tessel::Lifetime>();
        std::vector<int> heard;
        h.app->alertHandler.showAlert("Wickora", "one", {"OK"},
                                      [&](const tessel::AlertEvent& e) { heard.push_back(e.index); }, owner.get());
        // 150 ms outlasts the 100 ms wait, so "one" is on screen for the first two ways of
        // closing. Skipping the step leaves it requested but not yet shown.
        if (c.close != Close::ReplacedBeforeShown) h.advance(150);
        // The owner must end after the request and before the closing; in any other order the case
        // would not test a late call.
        if (c.ownerEnds) owner.reset();
        if (c.close == Close::ByButton) {
            ASSERT_TRUE(h.platform().pressAlertButton("OK"));
        } else {
            h.app->alertHandler.showAlert("Wickora", "two", {"OK"});
        }
        // Leaves time for a late call to arrive, so an empty vector means silence and not just a
        // check made too early.
        h.advance(200);
        EXPECT_EQ(heard, c.heard);
    }
}

// A display name falls from name to username to "Guest"; the other readers have a fixed fallback
// each.
TEST(Records, UserFallbacks) {
    EXPECT_EQ(records::displayName({{"name", "Ravi"}, {"username", "ravi"}}), "Ravi");
    EXPECT_EQ(records::displayName({{"username", "ravi"}}), "ravi");
    EXPECT_EQ(records::displayName(Json::object()), "Guest");
    EXPECT_EQ(records::countryName(Json::object()), "None");
    EXPECT_EQ(records::photoTag(Json::object()), 1);
    // A stored 0 is a real value and is kept: the fallback 1 is for a missing tag, not for a zero
    // one.
    EXPECT_EQ(records::photoTag({{"photoTag", 0}}), 0);
    // The nested braces build a list of two records with types 3 and 5, which gives 5. A null in
    // place of the list gives 1.
    EXPECT_EQ(records::userMultiplier({{"multiplier", {{{"type", 3}}, {{"type", 5}}}}}), 5);
    EXPECT_EQ(records::userMultiplier({{"multiplier", nullptr}}), 1);
}

TEST(Records, MatchScoresAndResults) {
    // One score is text and the other a number, since both forms must read alike. gameStatus holds
    // the key of the winning player.
    Json match{{"player1", {{"objectId", "a"}}}, {"player2", {{"objectId", "b"}}}, {"player1Score", "40"},
               {"player2Score", 25.5}, {"gameStatus", "player1"}};
    EXPECT_EQ(records::score(match, "player1"), 40);
    EXPECT_EQ(records::score(match, "player2"), 25.5);
    // The second argument is the side whose result is asked for, so swapping the two keys turns
    // the same match from Win into Loss.
    EXPECT_EQ(records::result(match, "player1", "player2"), records::Result::Win);
    EXPECT_EQ(records::result(match, "player2", "player1"), records::Result::Loss);
    match["gameStatus"] = "tie";
    EXPECT_EQ(records::result(match, "player1", "player2"), records::Result::Tie);
    EXPECT_TRUE(records::hasOpponent(match));
    EXPECT_FALSE(records::hasOpponent({{"player1", {{"objectId", "a"}}}}));
    // Text that is no number yields an empty optional, which differs from a score of 0.
    EXPECT_FALSE(records::score({{"player1Score", "forty"}}, "player1"));
}

TEST(Records, OddNumbersFromRepliesAreNoNumbers) {
    // score: numeric text is a number; "nan"/"inf" and other text are not.
    const std::vector<std::pair<Json, std::optional<double>>> scores{
        {"40", 40}, {"12.5", 12.5}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"", std::nullopt}, {true, std::nullopt}};
    for (const auto& [value, expected] : scores) {
        EXPECT_EQ(records::score({{"player1Score", value}}, "player1"), expected) << value.dump();
    }
    // photoTag: out of int range falls back to an uploaded picture instead of overflowing.
    const std::vector<std::pair<Json, int>> tags{{-1, -1}, {"2", 2}, {1e300, 1}, {4294967298ull, 1}, {"x", 1}};
    for (const auto& [value, expected] : tags) EXPECT_EQ(records::photoTag({{"photoTag", value}}), expected) << value.dump();
}

TEST(CloudFunctions, EachSendsItsNameAndParameters) {
    AppHarness h;
    auto& p = h.parse();
    struct Case {
        std::function<void()> call;
        std::string name;
        Json params;
    };
    // Each entry pairs a call with the function name and the exact parameters it must send. The
    // calls capture the harness's client by reference and run later, in the loop.
    const std::vector<Case> cases{
        {[&] { cloud::getFiveQuestions(p, "IPL", {}); }, "getFiveQuestions", {{"category", "IPL"}}},
        {[&] { cloud::joinRandomNewGame(p, "Questions", {}); }, "joinRandomNewGame", {{"categoryName", "Questions"}}},
        {[&] { cloud::matchOrDelete(p, "m", true, {}); }, "matchOrDelete", {{"matchId", "m"}, {"isCancel", true}}},
        {[&] { cloud::createChallengeMatch(p, "IPL", "u2", {}); }, "createChallengeMatch",
         {{"categoryName", "IPL"}, {"player2Id", "u2"}}},
        {[&] { cloud::joinChallengeMatch(p, "m", {}); }, "joinChallengeMatch", {{"matchId", "m"}}},
        {[&] { cloud::getMatch(p, "m", {}); }, "getMatch", {{"matchId", "m"}}},
        {[&] { cloud::setMyScore(p, "m", "52.5", {}); }, "setMyScore", {{"matchId", "m"}, {"matchScore", "52.5"}}},
        {[&] { cloud::deleteMatch(p, "m", 3, {}); }, "deleteMatch", {{"matchId", "m"}, {"tMatches", 3}}},
        {[&] { cloud::getMyMatches(p, {}); }, "getMyMatches", {{"numberOfRecords", 10}}},
        {[&] { cloud::getMyFriends(p, {}); }, "getMyFriends", {{"numberOfUser", 10}}},
        {[&] { cloud::addFriend(p, "f", {}); }, "addFriend", {{"friendId", "f"}}},
        {[&] { cloud::deleteFriend(p, "f", {}); }, "deleteFriend", {{"friendId", "f"}}},
        {[&] { cloud::searchUser(p, "ra vi", {}); }, "searchUser", {{"searchQuery", "ra vi"}}},
        {[&] { cloud::signOutUser(p, "", {}); }, "signOutUser", {{"installationId", ""}}}};
    for (const auto& c : cases) {
        c.call();
        h.advance();
        const auto& req = h.lastRequest().request;
        EXPECT_EQ(req.url, "https://backend.test/1/functions/" + c.name);
        // Both sides are compared as JSON values, so an extra or missing parameter fails while
        // spacing in the body does not matter.
        EXPECT_EQ(Json::parse(req.body), c.params) << c.name;
    }
    // The result sits inside the event's response; an event that carries an error instead yields
    // null.
    EXPECT_EQ(cloud::resultOf({{"response", {{"result", "reminderSend"}}}}), "reminderSend");
    EXPECT_TRUE(cloud::resultOf({{"error", "x"}}).is_null());
}

}  // namespace
}  // namespace wickora::test
