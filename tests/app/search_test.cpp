// The random search on the virtual clock with a faked backend: a join that finds an opponent at
// once, the 10 s wait ending empty, Cancel while the join is out and after an opponent joined,
// a MatchJoined push during the wait, and join replies that come after the search ended.
#include "search_fixture.h"

namespace wickora::test {
namespace {

// The button's label is not the id that is sent: "ICCWorldCup" must reach the server as
// "Questions", while "IPL" goes out unchanged. Closing the alert picks no category, so no join may
// be sent and the overlay stays idle. The cases differ in what they leave running, so each gets
// its own harness.
TEST(Search, CategoryChoiceSendsItsIdAndClosingItStartsNothing) {
    struct Case {
        const char* button;  // nullptr: closed with the back key
        std::optional<std::string> category;
    };
    for (const Case& c : {Case{"ICCWorldCup", "Questions"}, Case{"IPL", "IPL"}, Case{nullptr, std::nullopt}}) {
        SearchHarness h;
        h.overlay().createRandomMatch();
        h.advance(200);
        ASSERT_EQ(h.alertText(), "In which category you want to play?");
        if (c.button) {
            EXPECT_TRUE(h.platform().pressAlertButton(c.button));
        } else {
            EXPECT_TRUE(h.platform().cancelOpenAlert());
        }
        h.advance(50);
        auto joins = h.calls("joinRandomNewGame");
        if (!c.category) {
            EXPECT_TRUE(joins.empty());
            EXPECT_FALSE(h.overlay().isFindingAnimPlaying);
            continue;
        }
        // Fatal on a mismatch, because joins[0] is read right after.
        ASSERT_EQ(joins.size(), 1u);
        EXPECT_EQ(SearchHarness::body(joins[0]), (Json{{"categoryName", *c.category}}));
        EXPECT_TRUE(h.overlay().isFindingAnimPlaying);
    }
}

TEST(Search, JoinedAtOnceShowsTheOpponentWithoutTicksThenOpensTheQuiz) {
    SearchHarness h;
    h.startSearch();
    // With `meFirst` false the opponent is player1 and the player is player2, as when joining a
    // match someone else opened. The extra replaces player1 as a whole, only to give it a name too
    // long for the card.
    const Json match = matchRecord("m1", false, {{"player1", player("u-bob", "Bob the Bowler")}});
    ASSERT_TRUE(h.answer("joinRandomNewGame", result(match)));
    EXPECT_EQ(h.countdown(), "<none>");
    h.advance(600);  // doors closed: no countdown text comes up after the reply
    EXPECT_EQ(h.countdown(), "<none>");
    EXPECT_FALSE(h.overlay().opponentCard().isCircling());
    EXPECT_EQ(h.overlay().opponentCard().text().text(), "Bob the...");
    // The reply has isWaiting false, so there is no wait to end and nothing to ask the server.
    EXPECT_TRUE(h.calls("matchOrDelete").empty());
    h.advance(5000);  // 3-2-1-GO, then the fade into the quiz
    EXPECT_EQ(h.scene(), "QuestionScreen");
    // The completion hears only of searches that end without a match to play; opening the quiz
    // must not call it.
    EXPECT_TRUE(h.reasons.empty());
}

// Times count from the join reply, and answer() itself advances 20 ms. The text reads 00:10 at 620
// ms and 00:06 at 4620 ms; at 10120 ms the wait is over and the server has been asked.
TEST(Search, NobodyJoinsWithinTenSecondsAndTheServerDeletesTheMatch) {
    SearchHarness h;
    h.startSearch();
    ASSERT_TRUE(h.answer("joinRandomNewGame", result(matchRecord("m1", true, {{"isWaiting", true}}))));
    h.advance(600);
    EXPECT_EQ(h.countdown(), "00:10");
    h.advance(4000);
    EXPECT_EQ(h.countdown(), "00:06");
    h.advance(5500);
    auto asks = h.calls("matchOrDelete");
    ASSERT_EQ(asks.size(), 1u);
    // isCancel is false when the time ran out and true when the player pressed Cancel.
    EXPECT_EQ(SearchHarness::body(asks[0]), (Json{{"matchId", "m1"}, {"isCancel", false}}));
    EXPECT_EQ(h.app->activityIndicator.caption(), "Searching opponent");
    // A reply without a "result" means that nobody joined. Had it held a match, the search would
    // go on to play it.
    ASSERT_TRUE(h.answer("matchOrDelete", emptyResult()));
    h.advance(200);
    EXPECT_EQ(h.alertText(), "We could not find online opponent. Please try again!");
    EXPECT_EQ(h.reasons, (std::vector<std::string>{"cancel"}));
    EXPECT_FALSE(h.overlay().isFindingAnimPlaying);
    EXPECT_FALSE(h.app->activityIndicator.isPlaying);
}

// On Cancel the match id is not known yet, so the server can be told only once the held join reply
// arrives. That reply must then be undone silently: no alert, no scene change and no second call
// of the completion.
TEST(Search, CancelWhileTheJoinIsOutClosesAtOnceAndTheLateReplyIsUndone) {
    struct Case {
        Json lateReply;
        const char* undo;  // the function that tells the server
        Json undoBody;
    };
    // isWaiting in the late reply decides the undo: true means the match is still open and can be
    // withdrawn, false means an opponent is already in it.
    const Case cases[] = {
        // A match opened for the left search: deleted (or left, if someone joined meanwhile).
        {matchRecord("m2", true, {{"isWaiting", true}}), "matchOrDelete", {{"matchId", "m2"}, {"isCancel", true}}},
        // Someone's waiting match joined after the player left: ended with 0 so they get a result.
        {matchRecord("m3", false), "setMyScore", {{"matchId", "m3"}, {"matchScore", "0"}}},
    };
    for (const auto& c : cases) {
        SearchHarness h;
        h.startSearch();
        h.advance(600);
        ASSERT_TRUE(h.tapCancel());
        h.advance(50);
        EXPECT_FALSE(h.overlay().isFindingAnimPlaying);
        EXPECT_EQ(h.reasons, (std::vector<std::string>{"cancel"}));
        EXPECT_TRUE(h.calls("matchOrDelete").empty());
        EXPECT_EQ(h.alertText(), "");
        ASSERT_TRUE(h.answer("joinRandomNewGame", result(c.lateReply)));
        auto undo = h.calls(c.undo);
        ASSERT_EQ(undo.size(), 1u) << c.undo;
        EXPECT_EQ(SearchHarness::body(undo[0]), c.undoBody);
        EXPECT_EQ(h.alertText(), "");
        EXPECT_EQ(h.scene(), "MenuScene");
        EXPECT_EQ(h.reasons.size(), 1u);
    }
}

// Two late replies in a row: the join reply still says isWaiting, so matchOrDelete goes out, but
// its answer holds a match that is no longer waiting. The match cannot be deleted any more, so it
// is given up with a score of 0, sent as a string.
TEST(Search, LateJoinReplyWhoseMatchWasJoinedMeanwhileIsLeftWithZero) {
    SearchHarness h;
    h.startSearch();
    h.advance(600);
    ASSERT_TRUE(h.tapCancel());
    ASSERT_TRUE(h.answer("joinRandomNewGame", result(matchRecord("m2", true, {{"isWaiting", true}}))));
    ASSERT_TRUE(h.answer("matchOrDelete", result(matchRecord("m2"))));
    auto scores = h.calls("setMyScore");
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(SearchHarness::body(scores[0]), (Json{{"matchId", "m2"}, {"matchScore", "0"}}));
}

TEST(Search, CancelAfterAnOpponentJoinedAsksWhetherToPlayOn) {
    struct Case {
        const char* answer;  // nullptr: the alert closed without a button
        bool plays;
    };
    // Closing the alert without a button must count as "Cancel", not as "Play".
    for (const Case& c : {Case{"Play", true}, Case{"Cancel", false}, Case{nullptr, false}}) {
        SearchHarness h;
        h.startSearch();
        ASSERT_TRUE(h.answer("joinRandomNewGame", result(matchRecord("m1", true, {{"isWaiting", true}}))));
        h.advance(2000);
        ASSERT_TRUE(h.tapCancel());
        h.advance(20);
        auto asks = h.calls("matchOrDelete");
        ASSERT_EQ(asks.size(), 1u);
        EXPECT_EQ(SearchHarness::body(asks[0]), (Json{{"matchId", "m1"}, {"isCancel", true}}));
        EXPECT_EQ(h.app->activityIndicator.caption(), "Cancelling");
        // A match in the answer to a cancel means an opponent got in first, which is what brings
        // up the question.
        ASSERT_TRUE(h.answer("matchOrDelete", result(matchRecord("m1"))));
        h.advance(200);
        ASSERT_EQ(h.alertText(), "bob has joined the quiz, if you cancel you may lose. Do you want to play?");
        if (c.answer) {
            EXPECT_TRUE(h.platform().pressAlertButton(c.answer));
        } else {
            EXPECT_TRUE(h.platform().cancelOpenAlert());
        }
        h.advance(50);
        if (c.plays) {
            h.advance(5000);
            EXPECT_EQ(h.scene(), "QuestionScreen");
            EXPECT_TRUE(h.calls("setMyScore").empty());
            continue;
        }
        auto scores = h.calls("setMyScore");
        ASSERT_EQ(scores.size(), 1u);
        EXPECT_EQ(SearchHarness::body(scores[0]), (Json{{"matchId", "m1"}, {"matchScore", "0"}}));
        EXPECT_EQ(h.app->activityIndicator.caption(), "Leaving quiz");
        // The completion waits for the server to accept the score; only the setMyScore answer
        // below brings "left".
        EXPECT_TRUE(h.reasons.empty());
        ASSERT_TRUE(h.answer("setMyScore", result(matchRecord("m1"))));
        EXPECT_EQ(h.reasons, (std::vector<std::string>{"left"}));
        EXPECT_FALSE(h.app->activityIndicator.isPlaying);
        EXPECT_FALSE(h.overlay().isFindingAnimPlaying);
        // Longer than the 5000 ms in which the "Play" case reaches the quiz, so an opening still
        // scheduled after leaving would show here.
        h.advance(6000);
        EXPECT_EQ(h.scene(), "MenuScene");
    }
}

tessel::NotificationEvent matchJoinedPush(const std::string& matchId) {
    tessel::NotificationEvent e;
    e.alert = "bob joined your match";
    e.custom = {{"condition", "MatchJoined"}, {"matchId", matchId}, {"code", 1}};
    return e;
}

// The push only cuts the wait short: it sends the same request as a wait that ran out, with
// isCancel false, and the match to play comes from that answer. At 2820 ms after the join reply
// two whole seconds are gone, hence 00:08.
TEST(Search, MatchJoinedPushEndsTheWaitAtOnceAndOpensTheMatch) {
    SearchHarness h;
    h.startSearch();
    ASSERT_TRUE(h.answer("joinRandomNewGame", result(matchRecord("m1", true, {{"isWaiting", true}}))));
    h.advance(2800);
    EXPECT_EQ(h.countdown(), "00:08");
    h.platform().deliverPush(matchJoinedPush("m1"));
    h.advance(20);
    EXPECT_EQ(h.countdown(), "<none>");
    auto asks = h.calls("matchOrDelete");
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(SearchHarness::body(asks[0]), (Json{{"matchId", "m1"}, {"isCancel", false}}));
    // A second push while the first is being ended asks nothing more.
    h.platform().deliverPush(matchJoinedPush("m1"));
    h.advance(20);
    EXPECT_EQ(h.calls("matchOrDelete").size(), 1u);
    ASSERT_TRUE(h.answer("matchOrDelete", result(matchRecord("m1"))));
    EXPECT_EQ(h.overlay().opponentCard().text().text(), "bob");
    // This ends 10880 ms after the join reply. A countdown left running would have sent a second
    // matchOrDelete by then, which the last check rules out.
    h.advance(8000);  // past where the search countdown would have ended
    EXPECT_EQ(h.scene(), "QuestionScreen");
    EXPECT_EQ(h.calls("matchOrDelete").size(), 1u);
}

TEST(Search, MatchJoinedPushWithoutASearchStartsNothing) {
    SearchHarness h;
    h.platform().deliverPush(matchJoinedPush("m9"));
    h.advance(100);
    EXPECT_TRUE(h.calls("matchOrDelete").empty());
    EXPECT_EQ(h.alertText(), "");
    EXPECT_EQ(h.scene(), "MenuScene");
    // The harness clears the request log after entering the menu, so this request can only come
    // from the push.
    EXPECT_FALSE(h.calls("getMyMatches").empty());  // the joined match shows as the player's turn
}

// The join is never answered here, so the search is still running when the push arrives and its
// alert must not cover the overlay.
TEST(Search, OtherPushesWaitWhileTheSearchRuns) {
    SearchHarness h;
    h.startSearch();
    tessel::NotificationEvent e;
    e.alert = "bob has played";
    e.custom = {{"condition", "MatchCompleted"}, {"matchId", "m5"}};
    h.platform().deliverPush(e);
    h.advance(200);
    EXPECT_EQ(h.alertText(), "");
}

TEST(Search, FailedJoinClosesTheOverlayWithTheOfflineReport) {
    SearchHarness h;
    h.startSearch();
    ASSERT_TRUE(h.answer("joinRandomNewGame", tessel::FakeReply::offline()));
    h.advance(200);
    EXPECT_FALSE(h.overlay().isFindingAnimPlaying);
    EXPECT_EQ(h.alertText(), Utilities::kOfflineMessage);
    // Unlike Cancel, a failed join does not call the completion; the player gets the offline alert
    // instead.
    EXPECT_TRUE(h.reasons.empty());
    // Past the 10 s wait, to show that the failed join left no countdown behind that would ask
    // about a match.
    h.advance(11000);
    EXPECT_TRUE(h.calls("matchOrDelete").empty());
}

}  // namespace
}  // namespace wickora::test
