// The question card: answer order, colours, sounds, the 2000 ms pause, timeout, practice's
// navigator, and the picture whose timer waits for it.
#include <fstream>
#include <set>
#include <sstream>

#include "Question/Navigator.h"
#include "Question/QuestionPicture.h"
#include "quiz_fixture.h"

namespace wickora::test {
namespace {

// One question's answers as they are handed to orderAnswers, with the text that has to come out at
// the end.
struct OrderCase {
    std::vector<std::string> wrong;
    std::string correct;
    std::string last;  // must always end up last ("" : no rule)
};

TEST(QuizAnswerOrder, AboveAnswersAlwaysEndLastAndEveryAnswerStays) {
    // The phrase is matched without regard to case and keeps its own spelling, whether it is a
    // wrong answer or the correct one. The full stop in the last case is enough to make it an
    // ordinary answer.
    const OrderCase cases[] = {
        {{"None of the above", "Kapil Dev", "Imran Khan"}, "Sachin", "None of the above"},
        {{"Kapil Dev", "ALL OF THE ABOVE", "Imran Khan"}, "Sachin", "ALL OF THE ABOVE"},
        {{"Kapil Dev", "Imran Khan", "Sachin"}, "nOnE oF tHe AbOvE", "nOnE oF tHe AbOvE"},
        {{"Kapil Dev", "Imran Khan", "Shane Warne"}, "Sachin", ""},
        {{"All of the above."}, "Sachin", ""},  // not exactly the phrase: no rule
    };
    // A fixed seed makes every run shuffle alike, so a failure can be repeated.
    std::mt19937 random(20150214);
    for (const auto& c : cases) {
        // A multiset rather than a set, so that an answer dropped or doubled by the shuffle
        // changes the comparison even where texts are equal.
        std::multiset<std::string> expected(c.wrong.begin(), c.wrong.end());
        expected.insert(c.correct);
        std::set<std::size_t> correctPositions;
        // Many rounds serve two checks: the last-place rule must hold in each one, and 500 tries
        // over at most four places leave practically no chance that a fair shuffle misses one.
        for (int round = 0; round < 500; ++round) {
            const auto answers = orderAnswers(c.wrong, c.correct, random);
            std::multiset<std::string> got;
            int corrects = 0;
            for (std::size_t i = 0; i < answers.size(); ++i) {
                got.insert(answers[i].text);
                if (answers[i].correct) {
                    ++corrects;
                    EXPECT_EQ(answers[i].text, c.correct);
                    correctPositions.insert(i);
                }
            }
            ASSERT_EQ(got, expected);
            ASSERT_EQ(corrects, 1);
            if (!c.last.empty()) {
                ASSERT_EQ(answers.back().text, c.last) << "round " << round;
            }
        }
        // The shuffle really moves the answers: the correct one turns up in every free place.
        std::size_t freePlaces = expected.size();
        // With four answers, a phrase among the wrong ones takes the last place and leaves 3 for
        // the correct answer. If the correct answer is itself the phrase, it has just 1. Without a
        // rule it can reach all 4, or both places in the two-answer case.
        if (c.last == c.correct) freePlaces = 1;
        else if (!c.last.empty()) freePlaces = expected.size() - 1;
        EXPECT_EQ(correctPositions.size(), freePlaces) << c.correct;
    }
}

TEST(QuizAnswerOrder, NoWrongAnswersLeaveTheCorrectOneAlone) {
    std::mt19937 random(7);
    const auto answers = orderAnswers({}, "Sachin", random);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].correct);
}

TEST(QuizQuestionRecord, AbsentFieldsKeepPlaceholdersAndEmptyAnswersShowAsNotAvailable) {
    // A default-built value is the reference, so the check follows the placeholder text if that is
    // ever changed.
    const QuestionOptions placeholder;
    const auto bare = questionOptionsFrom(Json::object());
    EXPECT_EQ(bare.question, placeholder.question);
    EXPECT_EQ(bare.pOptions.size(), 3u);
    EXPECT_EQ(bare.time, 20);
    // Absent and empty are different: a missing pOptions keeps three placeholders, while an empty
    // array stays empty, and a null answer becomes an empty string.
    const auto record = questionOptionsFrom(
        {{"question", "Q?"}, {"answer", nullptr}, {"pOptions", Json::array()}, {"time", 0}, {"image", {{"name", "a.png"}}}});
    EXPECT_EQ(record.answer, "");
    EXPECT_TRUE(record.pOptions.empty());
    EXPECT_EQ(record.time, 20);  // a time that cannot be counted keeps the default
    EXPECT_TRUE(record.image.has_value());
    EXPECT_EQ(questionOptionsFrom({{"time", 30}}).time, 30);
    // Far beyond what an int can hold, and converting such a double to int is undefined in C++, so
    // the range has to be checked before the conversion.
    EXPECT_EQ(questionOptionsFrom({{"time", 1e300}}).time, 20);
}

TEST(QuizQuestionPicture, CacheNamesNeverLeaveTheirFolder) {
    EXPECT_EQ(pictureCacheName("tfss-1a2b-pic.png"), "questionPictures/tfss-1a2b-pic.png");
    // Each slash becomes an underscore, so the name stays a single path part, and a name that
    // begins with a dot gets a q in front. The same q stands in for an empty name, which would
    // otherwise point at the folder itself.
    EXPECT_EQ(pictureCacheName("../../private/secrets"), "questionPictures/q.._.._private_secrets");
    EXPECT_EQ(pictureCacheName("/etc/passwd"), "questionPictures/_etc_passwd");
    EXPECT_EQ(pictureCacheName(""), "questionPictures/q");
}

// Puts single cards on the stage without a quiz around them and collects what each one reports as
// pairs of correct and bonus.
struct CardTest : QuizFixture {
    Question& makeCard(QuestionOptions options) {
        options.onComplete = [this](bool correct, int bonus) { reports.push_back({correct, bonus}); };
        // Fixes the answer order between runs. The tests still look answers up by text, so they do
        // not depend on which order this seed gives.
        options.seed = 1;
        // On the stage root: the start-up's scene changes must not take the card along.
        return app().engine.stage().root().add<Question>(app(), std::move(options));
    }
    QuestionOptions record(int i, Json extra = Json::object()) { return questionOptionsFrom(questionRecord(i, extra)); }
    // An unknown text records a failure and returns 0, so the test goes on with the first answer
    // instead of reading outside the list.
    std::size_t indexOf(Question& card, const std::string& text) {
        for (std::size_t i = 0; i < card.answers().size(); ++i)
            if (card.answers()[i].text == text) return i;
        ADD_FAILURE() << text;
        return 0;
    }
    tessel::Paint faceOf(Question& card, const std::string& text) { return card.answerFace(indexOf(card, text)).fill(); }
    // A real PNG from the app's own assets, because the card has to decode the reply before its
    // timer may start.
    std::string pictureBytes() {
        std::ifstream in(std::string(WICKORA_SOURCE_DIR) + "/assets/images/next_btn.png", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::pair<bool, int>> reports;
};

TEST_F(CardTest, WrongAnswerShowsRedAndGreenPlaysWrongAndReportsAfterTwoSeconds) {
    auto& card = makeCard(record(1));
    advance(3000);
    tap("Wrong 1b");
    EXPECT_EQ(faceOf(card, "Wrong 1b"), tessel::Paint(Question::kRed));
    EXPECT_EQ(faceOf(card, "Right 1"), tessel::Paint(Question::kGreen));
    EXPECT_EQ(faceOf(card, "Wrong 1a"), tessel::Paint(tessel::Color::white(0.3)));
    EXPECT_EQ(soundsNamed("wrong"), 1);
    EXPECT_EQ(soundsNamed("correct"), 0);
    EXPECT_TRUE(card.isBlocked());
    // The second tap comes during the pause. Without the blocker it would play the other sound and
    // could turn a wrong answer into a right one.
    tap("Right 1");  // the blocker takes it
    EXPECT_EQ(soundsNamed("correct"), 0);
    // The two steps close in on the pause from both sides: nothing at 1950 ms, the report by 2050
    // ms.
    advance(1950);
    EXPECT_TRUE(reports.empty());
    advance(100);
    EXPECT_EQ(reports, (std::vector<std::pair<bool, int>>{{false, 0}}));
}

TEST_F(CardTest, CorrectAnswerWithFourteenSecondsLeftEarnsFour) {
    auto& card = makeCard(record(1));
    // Six whole seconds plus 10 ms, just past the sixth tick, so the display has gone from 20 to
    // 14 and is not about to change when the answer is tapped.
    advance(6010);
    ASSERT_EQ(card.timer()->display().text(), "14");
    tap("Right 1");
    EXPECT_EQ(soundsNamed("correct"), 1);
    advance(2050);
    EXPECT_EQ(reports, (std::vector<std::pair<bool, int>>{{true, 4}}));
}

TEST_F(CardTest, TimeoutShowsTheRightAnswerSilentlyAndCountsAsWrong) {
    auto& card = makeCard(record(1));
    // Just past the twentieth tick. From here the pause runs as it does after a tap, so the report
    // comes two seconds later, with no bonus.
    advance(20010);
    EXPECT_EQ(card.timer()->display().text(), "00");
    EXPECT_EQ(faceOf(card, "Right 1"), tessel::Paint(Question::kGreen));
    EXPECT_TRUE(card.isBlocked());
    EXPECT_EQ(soundsNamed("wrong") + soundsNamed("correct"), 0);
    advance(1950);
    EXPECT_TRUE(reports.empty());
    advance(100);
    EXPECT_EQ(reports, (std::vector<std::pair<bool, int>>{{false, 0}}));
}

TEST_F(CardTest, PracticeHasNoTimerAndWaitsForNext) {
    auto opts = record(2);
    opts.mode = "practice";
    auto& card = makeCard(std::move(opts));
    EXPECT_EQ(card.timer(), nullptr);
    ASSERT_NE(card.navigator(), nullptr);
    EXPECT_FALSE(card.navigator()->isVisible());
    // Longer than the default 20 seconds, so a hidden countdown would have ended the question by
    // now.
    advance(30000);
    tap("Right 2");
    EXPECT_TRUE(card.navigator()->isVisible());
    // Five times the usual pause: in practice the answer alone does not finish the card, it only
    // brings up the navigator.
    advance(10000);
    EXPECT_TRUE(reports.empty());
    const int taps = soundsNamed("btnTap");
    ASSERT_TRUE(driver().execute("tap id=next").ok);
    EXPECT_EQ(soundsNamed("btnTap"), taps + 1);
    // The report arrives with the tap itself, with no time advanced. The bonus is 0 although the
    // answer is right, as there is no timer to take it from.
    EXPECT_EQ(reports, (std::vector<std::pair<bool, int>>{{true, 0}}));
}

TEST_F(CardTest, EmptyAnswersShowOneButton) {
    // With no wrong answers the correct one stands alone, and being empty it is shown as the
    // not-available text instead of a blank button.
    auto& card = makeCard(questionOptionsFrom({{"question", "Q?"}, {"answer", ""}, {"pOptions", Json::array()}}));
    ASSERT_EQ(card.answers().size(), 1u);
    EXPECT_TRUE(driver().onScreen(kAnswerNotAvailable));
}

TEST_F(CardTest, PictureQuestionHasASmallBoxAndItsTimerWaitsForThePicture) {
    auto& plain = makeCard(record(1));
    // Read before destroy(), after which the reference to the plain card is no longer valid. The
    // plain card also has to go so that only one card is on the stage.
    const double fullBox = plain.questionBoxHeight();
    plain.destroy();
    auto& card = makeCard(record(1, {{"image", {{"name", "q-pic.png"}, {"url", "https://files.test/q-pic.png"}}}}));
    EXPECT_LT(card.questionBoxHeight(), fullBox);
    // Three seconds pass while the download is still open, and the display must not leave 20.
    advance(3000);
    EXPECT_EQ(card.timer()->display().text(), "20");
    ASSERT_TRUE(h.transport().respondTo("q-pic.png", tessel::FakeReply(200, pictureBytes())));
    // The first step lets the picture arrive and start the timer; the full second after it gives
    // the first tick, to 19.
    advance(20);
    advance(1000);
    EXPECT_EQ(card.timer()->display().text(), "19");

    // The next time it comes from the cache: counting starts at once, nothing is downloaded.
    card.destroy();
    // Counted before the second card is made, so that any download it starts would show as a
    // difference.
    const auto requests = h.transport().requests().size();
    auto& cached = makeCard(record(1, {{"image", {{"name", "q-pic.png"}, {"url", "https://files.test/q-pic.png"}}}}));
    advance(1010);
    EXPECT_EQ(cached.timer()->display().text(), "19");
    EXPECT_EQ(h.transport().requests().size(), requests);
}

TEST_F(CardTest, PictureThatNeverArrivesMeansNoTimeoutAndTheFullBonus) {
    h.transport().setOffline(true);
    auto& card = makeCard(record(1, {{"image", {{"name", "lost.png"}, {"url", "https://files.test/lost.png"}}}}));
    // Well past the 20 seconds in which a running timer would have reported a timeout.
    advance(25000);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(card.timer()->display().text(), "20");
    tap("Right 1");
    advance(2050);
    // The display still stands at 20 when the answer is tapped, so the bonus is 5, against 4 with
    // 14 seconds left.
    EXPECT_EQ(reports, (std::vector<std::pair<bool, int>>{{true, 5}}));
}

}  // namespace
}  // namespace wickora::test
