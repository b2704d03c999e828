// The quiz session: totals handed to the match screen, the multiplier at the end, surrender and
// practice's way home.
#include "Question/Navigator.h"
#include "quiz_fixture.h"

namespace wickora::test {
namespace {

// Plays whole quizzes through the running app on simulated time and checks what leaves the
// question screen: the data handed to MatchScreen, the score sent on surrender, or the scene that
// follows. A test starts a quiz, and answer() waits, taps and then lets the card complete, so the
// next call finds the following card. The handed data is read back from `entered`, which keeps its
// entry until it is erased. The multiplier sits in the app's stackModule and can be changed while
// a quiz runs. SurrenderTest adds a fixed start of two right answers and an open alert.
struct SessionTest : QuizFixture {
    // Answers the card on screen after `afterMs`, right or wrong, then lets the 2000 ms pass (a
    // practice card moves on with "next").
    void answer(bool right, double afterMs = 10) {
        // The wait comes before the tap because a match card's timer counts meanwhile, and the
        // seconds left at the tap decide the bonus.
        advance(afterMs);
        Question* q = card();
        ASSERT_NE(q, nullptr);
        // More than one answer can match when `right` is false, so the loop stops after its first
        // tap.
        for (const auto& a : q->answers())
            if (a.correct == right) {
                tap(a.text);
                break;
            }
        // A practice card stays until "next" is tapped. A match card leaves by itself after
        // kNextDelayMs, and the extra 20 ms carry the clock past that moment.
        if (q->isPractice())
            ASSERT_TRUE(driver().execute("tap id=next").ok);
        else
            advance(Question::kNextDelayMs + 20);
    }
    // The bar's left button: an invisible square 0.8 bar heights from the left.
    void tapHome() { ASSERT_TRUE(driver().tapAt(0.8 * 37, 37.0 / 2).ok); }
    // at() throws when the match screen was not entered, so a test that is unsure checks
    // entered.count() first.
    const Json& handed() { return entered.at("MatchScreen"); }
    void replySetMyScore(tessel::FakeReply reply) { ASSERT_TRUE(h.transport().respondTo("setMyScore", reply)); }
};

// A right match answer is worth 10 plus its bonus, a right practice answer 10 alone, and the sum
// is multiplied at the end. Five at once with 3x give 5 * 15 * 3 = 225; three in practice with 2x
// give 3 * 10 * 2 = 60.
struct TotalCase {
    const char* what;
    bool practice;
    double multiplier;
    std::vector<bool> answers;
    int expected;
};

TEST_F(SessionTest, TotalsHandedToTheMatchScreen) {
    const TotalCase cases[] = {
        {"five right at once", false, 1, {true, true, true, true, true}, 75},
        {"five right at once with 3x", false, 3, {true, true, true, true, true}, 225},
        {"three right in practice with 2x", true, 2, {true, false, true, false, true}, 60},
        {"none right", false, 2, {false, false, false, false, false}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one app, so the entry of the case before would otherwise satisfy the
        // count check below.
        entered.erase("MatchScreen");
        app().stackModule.currentMultilier = c.multiplier;
        const Json result = c.practice ? practiceRecord() : matchRecord();
        startQuiz(c.practice ? Json{{"result", result}, {"type", "practice"}} : Json{{"result", result}});
        // The sound count runs on through the cases, so the check compares against the count taken
        // here.
        const int resultSounds = soundsNamed("result");
        for (bool right : c.answers) answer(right);
        // The last card has completed inside answer(); this further step lets the change to the
        // match screen happen.
        advance(20);
        ASSERT_TRUE(entered.count("MatchScreen"));
        EXPECT_EQ(handed()["score"], c.expected);
        EXPECT_EQ(handed()["isFromQuestions"], true);
        EXPECT_EQ(handed()["isPracticeDone"], c.practice);
        EXPECT_EQ(handed()["type"], c.practice ? "practice" : "done");
        EXPECT_EQ(handed()["result"], result);
        EXPECT_EQ(soundsNamed("result"), resultSounds + 1);
    }
}

TEST_F(SessionTest, QuestionsComeInOrderWithTheirPosition) {
    startQuiz({{"result", matchRecord()}});
    for (int i = 1; i <= 5; ++i) {
        ASSERT_NE(card(), nullptr);
        EXPECT_EQ(card()->positionLabel().text(), std::to_string(i) + "/5");
        EXPECT_EQ(card()->questionText().text(), "Question " + std::to_string(i) + "?");
        answer(true);
    }
}

TEST_F(SessionTest, ATimeoutCountsAsWrong) {
    startQuiz({{"result", matchRecord()}});
    answer(true);
    advance(20000 + Question::kNextDelayMs + 20);  // the second question runs out
    for (int i = 0; i < 3; ++i) answer(true);
    advance(20);
    // Four right answers at 15 make 60; the card that ran out adds nothing.
    EXPECT_EQ(handed()["score"], 60);
}

TEST_F(SessionTest, TheMultiplierInForceWhenTheLastCardCompletesCounts) {
    app().stackModule.currentMultilier = 2;
    startQuiz({{"result", matchRecord()}});
    for (int i = 0; i < 4; ++i) answer(true);
    // The last card is tapped by hand because answer() would also run past its completion and
    // leave no moment to change the multiplier.
    advance(10);
    for (const auto& a : card()->answers())
        if (a.correct) tap(a.text);
    app().stackModule.currentMultilier = 4;  // changed between the last answer and its completion
    advance(Question::kNextDelayMs + 20);
    app().stackModule.currentMultilier = 5;  // too late to count
    advance(20);
    // 300 can come from the 4 alone: the 2 set at the start would give 150 and the late 5 would
    // give 375.
    EXPECT_EQ(handed()["score"], 75 * 4);
}

TEST_F(SessionTest, PracticeNavigatorMovesOnOnlyWithNext) {
    startQuiz({{"result", practiceRecord(2)}, {"type", "practice"}});
    EXPECT_TRUE(driver().onScreen("Practice"));
    EXPECT_EQ(card()->timer(), nullptr);
    advance(10);
    tap(card()->answers().front().text);
    // Thirty seconds is longer than a match card's 20, so a card that moved on by time would show
    // here.
    advance(30000);
    EXPECT_EQ(card()->positionLabel().text(), "1/2");
    ASSERT_TRUE(driver().execute("tap id=next").ok);
    advance(20);
    EXPECT_EQ(card()->positionLabel().text(), "2/2");
}

TEST_F(SessionTest, PracticeHomeGoesToTheMenuWithoutAsking) {
    startQuiz({{"result", practiceRecord()}, {"type", "practice"}});
    // The count is taken after the quiz has started, so a request sent on the way home would raise
    // it.
    const auto requests = h.transport().requests().size();
    tapHome();
    advance(400);
    EXPECT_EQ(h.platform().openAlert(), nullptr);
    EXPECT_EQ(app().engine.scenes().currentSceneName(), "MenuScene");
    EXPECT_EQ(h.transport().requests().size(), requests);
}

struct SurrenderTest : SessionTest {
    // Two right answers with bonuses 5 and 3, then "home" on the third question.
    void twoRightThenHome() {
        startQuiz({{"result", matchRecord()}});
        answer(true, 10);    // 20 left: 5
        answer(true, 9010);  // 11 left: 3
        // Stopping about half a second into a second leaves room for the short 20 ms steps that
        // follow without the shown number changing.
        advance(2500);
        tapHome();
        advance(20);
    }
};

TEST_F(SurrenderTest, YesSendsThePointsWithoutTheMultiplierAndLeavesForTheMenu) {
    app().stackModule.currentMultilier = 3;
    twoRightThenHome();
    ASSERT_NE(h.platform().openAlert(), nullptr);
    EXPECT_EQ(h.platform().openAlert()->title, "Wickora");
    EXPECT_EQ(h.platform().openAlert()->message, QuestionScreen::kSurrenderQuestion);
    EXPECT_EQ(h.platform().openAlert()->buttons, (std::vector<std::string>{"No", "Yes"}));
    // A paused timer still counts as running, even though its seconds stand still while the alert
    // is open.
    EXPECT_TRUE(card()->timer()->isRunning());
    ASSERT_TRUE(h.platform().pressAlertButton("Yes"));
    advance(20);
    EXPECT_TRUE(app().activityIndicator.isPlaying);
    EXPECT_EQ(app().activityIndicator.caption(), "Leaving quiz");
    const auto& request = h.transport().requests().back().request;
    EXPECT_NE(request.url.find("functions/setMyScore"), std::string::npos);
    const Json body = Json::parse(request.body);
    EXPECT_EQ(body["matchId"], "Match00001");
    // The points are 10 + 5 and 10 + 3, sent as text; with the 3x applied it would be "84".
    EXPECT_EQ(body["matchScore"], "28");
    replySetMyScore(tessel::FakeReply(200, R"({"result":{}})"));
    advance(400);
    EXPECT_FALSE(app().activityIndicator.isPlaying);
    EXPECT_EQ(app().engine.scenes().currentSceneName(), "MenuScene");
    EXPECT_FALSE(entered.count("MatchScreen"));
}

TEST_F(SurrenderTest, NoContinuesTheSameQuestionWithTheSameSecondsLeft) {
    twoRightThenHome();
    const std::string shown = timerText();
    // An unpaused timer would drop five numbers in this time.
    advance(5000);
    EXPECT_EQ(timerText(), shown);
    ASSERT_TRUE(h.platform().pressAlertButton("No"));
    advance(20);
    EXPECT_EQ(timerText(), shown);
    advance(1000);
    EXPECT_NE(timerText(), shown);
    EXPECT_EQ(card()->positionLabel().text(), "3/5");
}

TEST_F(SurrenderTest, AlertClosedWithoutAButtonAlsoContinues) {
    twoRightThenHome();
    const std::string shown = timerText();
    ASSERT_TRUE(h.platform().cancelOpenAlert());
    advance(1020);
    EXPECT_NE(timerText(), shown);
}

TEST_F(SurrenderTest, AFailedSurrenderKeepsThePlayerInTheRunningQuiz) {
    twoRightThenHome();
    ASSERT_TRUE(h.platform().pressAlertButton("Yes"));
    advance(20);
    // The reply fails only after the indicator has started, so this covers both hiding it and
    // resuming the paused timer.
    replySetMyScore(tessel::FakeReply::offline());
    advance(20);
    EXPECT_FALSE(app().activityIndicator.isPlaying);
    EXPECT_EQ(app().engine.scenes().currentSceneName(), "QuestionScreen");
    const std::string shown = timerText();
    advance(1000);
    EXPECT_NE(timerText(), shown);
    EXPECT_EQ(card()->positionLabel().text(), "3/5");
}

TEST_F(SessionTest, NoQuestionsStillShowOnePlaceholderCardThenFinish) {
    // With an empty matchData the quiz falls back to one card built from the default options. It
    // can be answered right like a real one and earns 10 + 5.
    startQuiz({{"result", {{"objectId", "Match00002"}, {"matchData", Json::object()}}}});
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->questionText().text(), QuestionOptions{}.question);
    answer(true);
    advance(20);
    EXPECT_EQ(handed()["score"], 15);
}

}  // namespace
}  // namespace wickora::test
