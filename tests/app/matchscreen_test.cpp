// The match screen with a faked backend: the score panel's rounding, who won by gameStatus and
// player keys, the three submission attempts, the waiting states, updateScene, practice shares.
#include "automation/ScreenReader.h"
#include "search_fixture.h"

namespace wickora::test {
namespace {

// Opens MatchScreen directly with the parameters of a finished quiz, answers its backend calls by
// hand and reads the labels, status and buttons. done() enters the screen, which submits the score
// through setMyScore unless isScoreSubmitted is set. The opponent's side shows "?" until a reply,
// a push or updateScene brings a decided match. Practice takes a separate route and works out its
// percentages from the score and the number of questions. multiplier() gives a fragment to merge
// into a player's record.
Json multiplier(int type) { return Json{{"multiplier", Json::array({{{"type", type}, {"createTimeInSec", 100}}})}}; }

struct MatchScreenHarness : SearchHarness {
    // Call it only while the match screen is the current scene, as the result of the cast is not
    // checked.
    MatchScreen& screen() { return *dynamic_cast<MatchScreen*>(app->engine.scenes().currentScene()); }
    // Without a score the key is left out altogether. `extra` is merged last, so it can also
    // override type, result or score.
    void done(const Json& match, std::optional<double> score, Json extra = Json::object()) {
        Json params{{"type", "done"}, {"result", match}};
        if (score) params["score"] = *score;
        params.update(extra);
        enter("MatchScreen", params);
    }
    static std::string own(MatchScreen::Row row) { return row.own->text(); }
    static std::string opp(MatchScreen::Row row) { return row.opponent->text(); }
    bool shows(const std::string& text) {
        // Compares whole texts, so a label that merely contains the wanted words does not count.
        for (const auto& t : tessel::headless::ScreenReader(app->engine.stage()).visibleTexts())
            if (t == text) return true;
        return false;
    }
};

TEST(MatchScreenResult, HalvesRoundUpForThePlayerAndStayAsComputedForTheOpponent) {
    MatchScreenHarness h;
    Json match = matchRecord("m1");
    match["player1"].update(multiplier(2));
    match["player2"].update(multiplier(2));
    // Scores are totals with the multiplier already in them, so the score row divides: 45 / 2 =
    // 22.5. The player sees 23 and the opponent's side 22.5, while both totals stay 45.
    h.done(match, 45);
    EXPECT_EQ(MatchScreenHarness::own(h.screen().scoreRow()), "23");
    EXPECT_EQ(MatchScreenHarness::own(h.screen().multiplierRow()), "2x");
    EXPECT_EQ(MatchScreenHarness::own(h.screen().totalRow()), "45");
    EXPECT_EQ(MatchScreenHarness::opp(h.screen().scoreRow()), "?");
    auto submits = h.calls("setMyScore");
    ASSERT_EQ(submits.size(), 1u);
    // The total is sent, not the divided score, and it goes out as text.
    EXPECT_EQ(SearchHarness::body(submits[0]), (Json{{"matchId", "m1"}, {"matchScore", "45"}}));
    Json decided = match;
    // player2Score comes as text here and player1Score as a number; the panel must read both.
    decided.update({{"player1Score", 45}, {"player2Score", "45"}, {"gameStatus", "tie"}});
    ASSERT_TRUE(h.answer("setMyScore", result(decided)));
    EXPECT_EQ(MatchScreenHarness::opp(h.screen().scoreRow()), "22.5");
    EXPECT_EQ(MatchScreenHarness::opp(h.screen().multiplierRow()), "2x");
    EXPECT_EQ(MatchScreenHarness::opp(h.screen().totalRow()), "45");
    EXPECT_EQ(h.screen().statusLine()->text(), "Quiz tie!");
    EXPECT_FALSE(h.screen().rateFlag());
    EXPECT_TRUE(h.screen().resultButtonsShown());
}

TEST(MatchScreenResult, GameStatusReadThroughThePlayerKeys) {
    struct Case {
        bool meFirst;
        const char* gameStatus;
        const char* shown;
        const char* status;
    };
    // The same gameStatus means opposite things depending on the slot the user holds: "player1" is
    // a win when meFirst is true and a loss when it is false.
    const Case cases[] = {
        {true, "player1", "You win!", "win"},   {true, "player2", "You lose!", "lose"},
        {false, "player2", "You win!", "win"},  {false, "player1", "You lose!", "lose"},
        {false, "tie", "Quiz tie!", "tie"},
    };
    for (const auto& c : cases) {
        MatchScreenHarness h;
        Json match = matchRecord("m1", c.meFirst);
        match["player2"].update(multiplier(4));  // "player2" is the player when not first
        h.done(match, 40, {{"isFromQuestions", true}});
        EXPECT_EQ(h.screen().statusLine()->text(), "bob is playing, please wait for a while");
        Json decided = match;
        // The scores are 30 to 40 in every case, even where player1 wins, so the verdict can only
        // have come from gameStatus.
        decided.update({{"player1Score", 30}, {"player2Score", 40}, {"gameStatus", c.gameStatus}});
        ASSERT_TRUE(h.answer("setMyScore", result(decided)));
        EXPECT_EQ(h.screen().statusLine()->text(), c.shown) << c.gameStatus;
        EXPECT_EQ(h.screen().status(), c.status);
        // A win sets the rate flag here because the screen was entered with isFromQuestions.
        EXPECT_EQ(h.screen().rateFlag(), std::string(c.status) == "win");
        // The player's own multiplier: 4x as player2, 1x as player1.
        EXPECT_EQ(MatchScreenHarness::own(h.screen().multiplierRow()), c.meFirst ? "1x" : "4x");
    }
}

TEST(MatchScreenResult, ReplyWithoutGameStatusKeepsWaiting) {
    MatchScreenHarness h;
    h.done(matchRecord("m1"), 30);
    // The reply confirms the user's own score but has no gameStatus, as the opponent has not
    // finished. The busy indicator must stop all the same, while the waiting text stays.
    ASSERT_TRUE(h.answer("setMyScore", result(matchRecord("m1", true, {{"player1Score", 30}}))));
    EXPECT_EQ(h.screen().statusLine()->text(), MatchScreen::kWaitingText);
    EXPECT_EQ(MatchScreenHarness::opp(h.screen().totalRow()), "?");
    EXPECT_FALSE(h.screen().resultButtonsShown());
    EXPECT_FALSE(h.app->activityIndicator.isPlaying);
}

TEST(MatchScreenResult, ThreeFailedSubmissionsThenTheOfflineReport) {
    MatchScreenHarness h;
    // Every attempt fails, so the count below is the screen's own limit and not the result of a
    // late success.
    h.transport().on("POST", "/functions/setMyScore$", [](const tessel::HttpRequest&) { return tessel::FakeReply::offline(); });
    h.done(matchRecord("m1"), 30);
    h.advance(500);
    EXPECT_EQ(h.calls("setMyScore").size(), 3u);
    // The alert reports the failure, but the screen keeps its waiting text and shows no verdict.
    EXPECT_EQ(h.alertText(), Utilities::kOfflineMessage);
    EXPECT_EQ(h.screen().statusLine()->text(), MatchScreen::kWaitingText);
    EXPECT_FALSE(h.app->activityIndicator.isPlaying);
}

TEST(MatchScreenResult, SubmittedMatchFromTheGamesListIsNotSentAgain) {
    MatchScreenHarness h;
    // The flag suppresses the submission only; the score passed in still fills the player's total.
    h.done(matchRecord("m1"), 30, {{"isScoreSubmitted", true}});
    h.advance(200);
    EXPECT_TRUE(h.calls("setMyScore").empty());
    EXPECT_EQ(h.screen().statusLine()->text(), MatchScreen::kWaitingText);
    EXPECT_EQ(MatchScreenHarness::own(h.screen().totalRow()), "30");
}

TEST(MatchScreenResult, UpdateSceneShowsBothSidesWithoutTheRateFlag) {
    MatchScreenHarness h;
    h.done(matchRecord("m1"), 30, {{"isScoreSubmitted", true}});
    Json decided = matchRecord("m1");
    decided["player1"].update(multiplier(3));
    // The update replaces the 30 the screen was opened with. 45 as text with a 3x multiplier gives
    // a score row of 15.
    decided.update({{"player1Score", "45"}, {"player2Score", 20}, {"gameStatus", "player1"}});
    h.screen().updateScene(decided);
    EXPECT_EQ(h.screen().statusLine()->text(), "You win!");
    EXPECT_EQ(MatchScreenHarness::own(h.screen().scoreRow()), "15");
    EXPECT_EQ(MatchScreenHarness::own(h.screen().multiplierRow()), "3x");
    EXPECT_EQ(MatchScreenHarness::opp(h.screen().totalRow()), "20");
    // It is a win, yet the flag stays off: the screen was not entered from the questions.
    EXPECT_FALSE(h.screen().rateFlag());
}

TEST(MatchScreenResult, MatchCompletedPushUpdatesTheShownScreen) {
    MatchScreenHarness h;
    h.done(matchRecord("m1"), 30, {{"isScoreSubmitted", true}});
    tessel::NotificationEvent e;
    e.alert = "bob has finished the match";
    // The push has only the id. The screen must fetch the match with getMatch to learn the scores
    // and the verdict.
    e.custom = {{"condition", "MatchCompleted"}, {"matchId", "m1"}};
    h.platform().deliverPush(e);
    h.advance(200);
    EXPECT_EQ(h.alertText(), "bob has finished the match");
    Json decided = matchRecord("m1", true, {{"player1Score", 30}, {"player2Score", 50}, {"gameStatus", "player2"}});
    // getMatch answers with a list holding the match, unlike setMyScore, which returns the record
    // itself.
    ASSERT_TRUE(h.answer("getMatch", result(Json::array({decided}))));
    EXPECT_EQ(h.screen().statusLine()->text(), "You lose!");
    EXPECT_EQ(MatchScreenHarness::opp(h.screen().totalRow()), "50");
}

TEST(MatchScreenResult, AgentOpponentOffersPlayInsteadOfANewChallenge) {
    for (bool agent : {false, true}) {
        MatchScreenHarness h;
        Json match = matchRecord("m1");
        match["player2"]["isAgent"] = agent;
        h.done(match, 30);
        // The match has to be decided first, because the buttons under test belong to the result.
        match.update({{"player1Score", 30}, {"player2Score", 20}, {"gameStatus", "player1"}});
        ASSERT_TRUE(h.answer("setMyScore", result(match)));
        h.advance(200);
        EXPECT_EQ(h.shows("New challenge"), !agent);
        EXPECT_EQ(h.shows("Play"), agent);
        EXPECT_TRUE(h.harness.driver().execute(agent ? "tap \"Play\"" : "tap \"New challenge\"").ok);
        h.advance(400);
        // "Play" leads to the menu and sends no challenge, so the checks below are for a human
        // opponent only.
        if (agent) {
            EXPECT_EQ(h.scene(), "MenuScene");
            continue;
        }
        auto asks = h.calls("createChallengeMatch");
        ASSERT_EQ(asks.size(), 1u);
        // The challenge reuses the category of the finished match and names the opponent by id.
        EXPECT_EQ(SearchHarness::body(asks[0]), (Json{{"categoryName", "IPL"}, {"player2Id", "u-bob"}}));
        // The backend may answer with this bare word instead of a match, and the screen turns it
        // into a sentence for the user.
        ASSERT_TRUE(h.answer("createChallengeMatch", result("reminderSend")));
        h.advance(200);
        EXPECT_EQ(h.alertText(), "Reminder sent successfully. Please wait till the acceptance of opponent");
    }
}

TEST(MatchScreenPractice, ShareOfCorrectAnswers) {
    struct Case {
        int questions;
        double score;
        double multiplier;
        const char* correct;
        const char* incorrect;
        bool rate;
    };
    // A correct answer is worth 10 times the multiplier. In the first case 60 / (10 * 2) is 3
    // correct out of 5, or 60%. With no questions the share is 0% and not a division by zero. Of
    // these cases only the full 100% sets the rate flag.
    const Case cases[] = {
        {5, 60, 2, "60%", "40%", false},
        {4, 20, 1, "50%", "50%", false},
        {5, 50, 1, "100%", "0%", true},
        {0, 0, 1, "0%", "100%", false},
    };
    for (const auto& c : cases) {
        MatchScreenHarness h;
        // Set before entering, because the multiplier is not among the parameters passed to the
        // screen.
        h.app->stackModule.currentMultilier = c.multiplier;
        Json data = Json::object();
        // The number of entries in matchData is the number of questions the share is measured
        // against.
        for (int i = 0; i < c.questions; ++i) data[std::to_string(i)] = Json{{"question", "q"}};
        h.enter("MatchScreen", {{"type", "practice"},
                                {"isPracticeDone", true},
                                {"isFromQuestions", true},
                                {"score", c.score},
                                {"result", {{"matchData", data}, {"matchCategory", "Practice"}}}});
        EXPECT_TRUE(h.shows(std::string("You scored ") + c.correct + " in this practice session.")) << c.correct;
        EXPECT_TRUE(h.shows(c.correct));
        EXPECT_TRUE(h.shows(c.incorrect));
        EXPECT_EQ(h.screen().rateFlag(), c.rate);
    }
}

}  // namespace
}  // namespace wickora::test
