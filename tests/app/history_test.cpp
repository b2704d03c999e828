// The history screen: how long ago, which matches are listed with which outcome, and the screen
// against a scripted getMyMatches (rows, empty, failure). With WICKORA_SHOTS set to a folder, the
// screens are also saved there as pictures.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "UserStatusScene.h"
#include "menu_fixture.h"

namespace wickora::test {
namespace {

// Tests the history screen from its parts up to the whole. The pure functions timeSince,
// historyRows and historyOutcome are checked on hand-built records first, then UserStatusScene
// runs against a scripted backend. player() and match() build the records for both kinds of test.
// The History fixture registers one getMyMatches handler that returns the member `reply`, so a
// test sets `reply` first and calls open() afterwards. Expected "ago" texts on the screen depend
// on the real clock, through isoAgo.
TEST(HistoryTime, WholeUnitsAgoOrJustNow) {
    // The inputs sit on both sides of the unit edges (59 and 60, 3599 and 3600). Units are cut
    // off, not rounded: 3599 seconds is still 59 minutes, and 49 hours is 2 days. A negative age,
    // a time ahead of the clock, reads as "Just now".
    const std::pair<double, const char*> cases[] = {
        {0, "Just now"},         {59, "Just now"},          {-300, "Just now"},       {60, "1 minute ago"},
        {90, "1 minute ago"},    {3599, "59 minutes ago"},  {3600, "1 hour ago"},     {2 * 3600 + 300, "2 hours ago"},
        {86399, "23 hours ago"}, {25 * 3600, "1 day ago"},  {49 * 3600, "2 days ago"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(timeSince(seconds), text) << seconds;
}

Json player(const std::string& id, const std::string& name) {
    return {{"objectId", id}, {"name", name}, {"countryName", "Kenya"}};
}

// isCurrent is the text "true" or "false", not a boolean. A null p2 or gameStatus leaves the key
// out of the record instead of storing a null.
Json match(const char* isCurrent, Json p1, Json p2, Json gameStatus = nullptr) {
    Json m = {{"isCurrent", isCurrent}, {"player1", std::move(p1)}, {"updatedAt", "2026-01-30T13:06:23.596Z"}};
    if (!p2.is_null()) m["player2"] = std::move(p2);
    if (!gameStatus.is_null()) m["gameStatus"] = std::move(gameStatus);
    return m;
}

TEST(HistoryRows, KeptMatchesAndTheirOutcomes) {
    const Json me = player("me", "Me"), bob = player("bob", "Bob");
    struct Case {
        const char* what;
        Json match;
        const char* outcome;  // null: not listed
    };
    // gameStatus names a slot, not a user, so "player2" is a win only when the user sits in that
    // slot. A running match is listed only if the user is player1 and somebody has joined, and its
    // gameStatus is then ignored.
    const Case cases[] = {
        {"won as player1", match("false", me, bob, "player1"), "You win!"},
        {"won as player2", match("false", bob, me, "player2"), "You win!"},
        {"lost", match("false", me, bob, "player2"), "You lose!"},
        {"tie", match("false", bob, me, "tie"), "Quiz tie!"},
        {"no verdict", match("false", me, bob), "Quiz tie!"},
        {"running, started by me", match("true", me, bob, "player2"), "You challenged"},
        {"running, I am player2", match("true", bob, me), nullptr},
        {"running, nobody joined", match("true", me, nullptr), nullptr},
    };
    MenuHarness h;
    h.signIn();
    // Must be the same id as the one given to historyRows below: getOpponentName receives only
    // player2's id and no user id.
    h.parse().setUserId("me");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto rows = historyRows(Json::array({c.match}), "me");
        ASSERT_EQ(rows.size(), c.outcome ? 1u : 0u);
        // Unlisted cases stop here. One of them has no player2, and at("player2") below would
        // throw on it.
        if (!c.outcome) continue;
        // The pair comes with the opponent's key first, while historyOutcome takes the user's own
        // key first.
        const auto [opponentKey, ownKey] =
            h.app->utility.getOpponentName(c.match.at("player2").value("objectId", ""));
        EXPECT_EQ(historyOutcome(rows[0], ownKey, opponentKey), c.outcome);
    }
    // A finished match without player1 is kept with an empty one.
    Json lonely = {{"isCurrent", "false"}, {"player2", me}};
    // The bare string in the list is dropped without costing its neighbour its row.
    auto rows = historyRows(Json::array({lonely, "not a match"}), "me");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].match.at("player1"), Json::object());
}

// Gives UTC in whole seconds, in the same layout as the fixed updatedAt in match().
std::string isoAgo(int seconds) {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) - seconds;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
    return buf;
}

struct History : ::testing::Test {
    History() {
        h.signIn();
        h.parse().setUserCountry("India");
        // The handler reads `reply` when the request arrives, so a test can change it between two
        // visits.
        h.transport().on("POST", "/1/functions/getMyMatches$", [this](const tessel::HttpRequest&) { return reply; });
    }
    void open() {
        h.enter("UserStatusScene");
        h.advance(400);
    }
    // Null when another scene is current.
    UserStatusScene* scene() { return dynamic_cast<UserStatusScene*>(h.app->engine.scenes().currentScene()); }
    bool onScreen(const std::string& text) { return h.harness.driver().onScreen(text); }
    void shot(const std::string& name) {
        const char* dir = std::getenv("WICKORA_SHOTS");
        if (!dir) return;
        EXPECT_TRUE(h.harness.driver().run("screenshot " + (std::filesystem::path(dir) / name).string()));
    }

    MenuHarness h;
    tessel::FakeReply reply{200, R"({"result":[]})"};
};

TEST_F(History, ListsFinishedAndStartedMatchesWithOpponentsAndTimes) {
    Json me = player("u-alice", "Alice");
    Json won = match("false", me, player("b1", "Priyankara"), "player1");
    // 7500 seconds is 2 hours with 3300 seconds to spare before the text would change, so a slow
    // run still passes.
    won["updatedAt"] = isoAgo(2 * 3600 + 300);
    Json started = match("true", me, player("b2", "Tom"));
    started["updatedAt"] = isoAgo(10);
    // Running with the user as player2, so it is filtered out: three matches arrive, two rows
    // remain and "Zed" is never shown.
    Json theirs = match("true", player("b3", "Zed"), me);
    reply = tessel::FakeReply{200, Json{{"result", {won, started, theirs}}}.dump()};
    open();
    EXPECT_TRUE(h.logged("HISTORY"));
    auto calls = h.calls("getMyMatches");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(MenuHarness::body(*calls[0]).value("numberOfRecords", 0), 10);
    ASSERT_NE(scene(), nullptr);
    EXPECT_EQ(scene()->rows().size(), 2u);
    EXPECT_EQ(scene()->list()->numRows(), 2);
    // "Priya..." is "Priyankara" cut to five letters, while the short "Tom" stays whole.
    for (const char* text : {"Your History", "You win!", "2 hours ago", "Priya...", "You challenged", "Just now", "Tom",
                             "You"})
        EXPECT_TRUE(onScreen(text)) << text;
    EXPECT_FALSE(onScreen("Zed"));
    EXPECT_FALSE(onScreen(UserStatusScene::kNoHistory));
    shot("history-rows.png");
}

TEST_F(History, NoMatchesShowsTheEmptyText) {
    // The reply is not empty. Its single match is dropped by the filter, and that must lead to the
    // same text as no matches.
    reply = tessel::FakeReply{200, Json{{"result", {match("true", player("b3", "Zed"), player("u-alice", "A"))}}}.dump()};
    open();
    EXPECT_TRUE(onScreen(UserStatusScene::kNoHistory));
    EXPECT_FALSE(onScreen(UserStatusScene::kUnableToLoad));
    shot("history-empty.png");
}

TEST_F(History, FailureShowsTheUnableText) {
    // The flag tells whether the offline alert is expected. A refusal by the server shows the same
    // text on the screen but raises no such alert.
    const std::pair<tessel::FakeReply, bool> cases[] = {
        {tessel::FakeReply::offline(), true},
        {tessel::FakeReply{400, R"({"code":141,"error":"Please sign in to see your matches."})"}, false},
    };
    for (const auto& [failure, offlineAlert] : cases) {
        reply = failure;
        // The list of alerts grows over both cases, as they share a harness, so only those added
        // after this point count.
        const auto before = h.platform().alerts().size();
        open();
        EXPECT_TRUE(onScreen(UserStatusScene::kUnableToLoad));
        EXPECT_FALSE(onScreen(UserStatusScene::kNoHistory));
        bool offline = false;
        for (auto i = before; i < h.platform().alerts().size(); ++i)
            offline = offline || h.platform().alerts()[i].message == Utilities::kOfflineMessage;
        EXPECT_EQ(offline, offlineAlert);
        while (h.platform().openAlert()) h.platform().pressAlertButton(1);
        h.enter("MenuScene");
    }
}

}  // namespace
}  // namespace wickora::test
