// Scores the server has not confirmed: kept on the device through failed attempts and restarts
// of the app, sent again at start-up, on resume and on a timer, dropped once the server answers.
#include "search_fixture.h"

#include "utilities/PendingScores.h"

namespace wickora::test {
namespace {

tessel::FakeReply refused() { return tessel::FakeReply{400, R"({"code":141,"error":"This match no longer exists."})"}; }
tessel::FakeReply serverFailed() {
    return tessel::FakeReply{500, R"({"code":1,"error":"The server could not finish this just now. Please try again."})"};
}

// The player "u-me" signed in on the storage of `dir`; a new one on the same dir is a restart,
// whose start-up traffic stays in the log. setMyScore answers with `scoreReply`, held when unset.
struct ScoreApp : AppHarness {
    explicit ScoreApp(const std::filesystem::path& dir) : AppHarness(dir) {
        if (!parse().getSessionToken()) {
            parse().setSessionToken("r:score-session");
            parse().setUserId("u-me");
            parse().setUsername("me");
        }
        transport().on("POST", "/functions/setMyScore$", [this](const tessel::HttpRequest&) {
            return scoreReply.value_or(tessel::FakeReply::held());
        });
    }
    PendingScores& pending() { return app->pendingScores; }
    MatchScreen& screen() { return *dynamic_cast<MatchScreen*>(app->engine.scenes().currentScene()); }
    void playAndSubmit(const std::string& matchId, double score) {
        app->engine.scenes().gotoScene("MatchScreen", tessel::SceneOptions{.params = Json{
                                                          {"type", "done"}, {"result", matchRecord(matchId)}, {"score", score}}});
        advance(500);
    }
    std::vector<Json> submissions() {
        std::vector<Json> out;
        for (const auto& r : transport().requests())
            if (r.request.url.ends_with("/functions/setMyScore")) out.push_back(Json::parse(r.request.body));
        return out;
    }
    std::optional<tessel::FakeReply> scoreReply;
};

// What a fresh start of the app on `dir` submits.
std::vector<Json> submissionsAtStart(const std::filesystem::path& dir) { return ScoreApp(dir).submissions(); }

TEST(PendingScores, AScoreWhoseAttemptsFailedIsSentAgainAfterARestartUntilTheServerHasIt) {
    KeptDataDir dir;
    const Json m1{{"matchId", "m1"}, {"matchScore", "30"}};
    {
        ScoreApp first(dir.path);
        first.scoreReply = tessel::FakeReply::offline();
        first.playAndSubmit("m1", 30);
        EXPECT_EQ(first.submissions().size(), 3u);
        EXPECT_EQ(first.screen().statusLine()->text(), MatchScreen::kWaitingText);  // waiting, not lost
        EXPECT_EQ(first.pending().scoreFor("m1"), "30");
    }
    {
        // Started again while the server is still out of reach: sent once more, still kept.
        ScoreApp second(dir.path);
        EXPECT_EQ(second.submissions(), std::vector<Json>{m1});
        ASSERT_TRUE(second.transport().respondTo("/functions/setMyScore", tessel::FakeReply::offline()));
        second.advance(50);
        EXPECT_TRUE(second.pending().has("m1"));
    }
    {
        ScoreApp third(dir.path);
        EXPECT_EQ(third.submissions(), std::vector<Json>{m1});
        ASSERT_TRUE(third.transport().respondTo("/functions/setMyScore", result(matchRecord("m1", true, {{"player1Score", 30}}))));
        third.advance(50);
        EXPECT_FALSE(third.pending().has("m1"));
    }
    EXPECT_TRUE(submissionsAtStart(dir.path).empty());
}

TEST(PendingScores, AScoreInFlightWhenTheAppClosedIsSentAtTheNextStart) {
    KeptDataDir dir;
    {
        ScoreApp first(dir.path);
        first.playAndSubmit("m7", 42);  // held: the reply never comes
        ASSERT_EQ(first.submissions().size(), 1u);
    }
    EXPECT_EQ(submissionsAtStart(dir.path), (std::vector<Json>{{{"matchId", "m7"}, {"matchScore", "42"}}}));
}

TEST(PendingScores, OnlyAnAnswerFromTheServerEndsTheWait) {
    struct Case {
        const char* what;
        tessel::FakeReply reply;
        bool kept;
    };
    const Case cases[] = {
        {"stored", result(matchRecord("m1", true, {{"player1Score", 30}})), false},
        {"refused for good", refused(), false},
        {"no network", tessel::FakeReply::offline(), true},
        {"server failure", serverFailed(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeptDataDir dir;
        ScoreApp h(dir.path);
        h.scoreReply = c.reply;
        h.pending().submit("m1", "30");
        h.advance(50);
        EXPECT_EQ(h.pending().has("m1"), c.kept);
        // A kept score goes again on the timer; a settled one never does.
        h.advance(PendingScores::kRetryMs + 100);
        EXPECT_EQ(h.submissions().size(), c.kept ? 2u : 1u);
    }
}

TEST(PendingScores, ACallerWhoseOwnerEndedHearsNothingYetTheScoreIsSettled) {
    for (bool ownerEnds : {false, true}) {
        SCOPED_TRACE(ownerEnds ? "owner ended" : "owner lives");
        KeptDataDir dir;
        ScoreApp h(dir.path);
        h.scoreReply = result(matchRecord("m1", true, {{"player1Score", 30}}));
        auto owner = std::make_unique<tessel::Lifetime>();
        int heard = 0;
        h.pending().submit("m1", "30", [&](const Json&) { ++heard; }, owner.get());
        if (ownerEnds) owner.reset();
        h.advance(50);
        EXPECT_EQ(heard, ownerEnds ? 0 : 1);
        EXPECT_FALSE(h.pending().has("m1"));
    }
}

TEST(PendingScores, ResumeSendsAgainAndTheAnswerShowsTheResultOnTheScreen) {
    KeptDataDir dir;
    ScoreApp h(dir.path);
    h.scoreReply = tessel::FakeReply::offline();
    h.playAndSubmit("m1", 40);
    ASSERT_TRUE(h.pending().has("m1"));
    h.scoreReply = result(matchRecord("m1", true, {{"player1Score", 40}, {"player2Score", 25}, {"gameStatus", "player1"}}));
    h.transport().clearLog();
    ASSERT_TRUE(h.harness.driver().execute("app resume").ok);
    h.advance(50);
    EXPECT_EQ(h.submissions().size(), 1u);
    EXPECT_FALSE(h.pending().has("m1"));
    EXPECT_EQ(h.screen().statusLine()->text(), "You win!");
    EXPECT_EQ(h.screen().totalRow().opponent->text(), "25");
}

TEST(PendingScores, AnotherPlayersScoreWaitsForThatPlayer) {
    KeptDataDir dir;
    {
        ScoreApp first(dir.path);
        first.scoreReply = tessel::FakeReply::offline();
        first.playAndSubmit("m1", 30);
        first.parse().setUserId("u-other");
    }
    ScoreApp other(dir.path);
    other.advance(PendingScores::kRetryMs + 100);
    EXPECT_TRUE(other.submissions().empty());
    EXPECT_TRUE(other.pending().has("m1"));
}

}  // namespace
}  // namespace wickora::test
