// The practice launcher: the category choice, getFiveQuestions, and what each kind of reply does.
#include "menu_fixture.h"

#include "utilities/PracticeLauncher.h"

namespace wickora::test {
namespace {

// Serves both as the backend's reply and, parsed again, as the source of the expected quiz
// parameters, so the two cannot drift apart.
const char* kFiveQuestions =
    R"({"result":[{"question":"q1"},{"question":"q2"},{"question":"q3"},{"question":"q4"},{"question":"q5"}]})";

struct Practice : MenuHarness {
    Practice() {
        enter("MenuScene");
        app->utility.clearTutorial();
    }
    // Taps "Practice" and picks the category button.
    void choose(const std::string& button) {
        // These ASSERTs leave choose() but not the calling test. The alert's text is checked
        // before the button is pressed, so the press is known to answer the category question.
        ASSERT_TRUE(tap("\"Practice\""));
        advance(200);
        ASSERT_EQ(alertText(), "In which category you want to play?");
        ASSERT_TRUE(platform().pressAlertButton(button));
        advance(50);
    }
};

TEST(PracticeLauncher, TheChosenCategoryGoesToGetFiveQuestions) {
    struct Case {
        const char* button;
        const char* category;
    };
    // The button's caption is not what is sent: "ICCWorldCup" goes out as "Questions", while "IPL"
    // stays as it is.
    for (const Case& c : {Case{"ICCWorldCup", "Questions"}, Case{"IPL", "IPL"}}) {
        SCOPED_TRACE(c.button);
        Practice h;
        // A held reply keeps the request open, so the busy indicator and its caption can be
        // checked while the launcher is waiting.
        h.transport().on("POST", "functions/getFiveQuestions",
                         [](const tessel::HttpRequest&) { return tessel::FakeReply::held(); });
        h.choose(c.button);
        auto calls = h.calls("getFiveQuestions");
        ASSERT_EQ(calls.size(), 1u);
        // The whole body is compared, so an additional field would fail as well.
        EXPECT_EQ(Practice::body(*calls[0]), Json({{"category", c.category}}));
        EXPECT_TRUE(h.app->activityIndicator.isPlaying);
        EXPECT_EQ(h.app->activityIndicator.caption(), practice::kBusyCaption);
        EXPECT_TRUE(h.logged("PRACTICE"));
        EXPECT_TRUE(h.played("btnTap"));
    }
}

TEST(PracticeLauncher, DismissingTheChoiceStartsNothing) {
    Practice h;
    ASSERT_TRUE(h.tap("\"Practice\""));
    h.advance(200);
    ASSERT_TRUE(h.platform().cancelOpenAlert());
    // Leaves time for a request that might start late before the log is looked at.
    h.advance(300);
    EXPECT_TRUE(h.calls("getFiveQuestions").empty());
    EXPECT_FALSE(h.app->activityIndicator.isPlaying);
}

TEST(PracticeLauncher, QuestionsOpenTheQuizInPracticeMode) {
    Practice h;
    h.transport().on("POST", "functions/getFiveQuestions",
                     [](const tessel::HttpRequest&) { return tessel::FakeReply{200, kFiveQuestions}; });
    std::optional<Json> entered;
    auto& scenes = h.app->engine.scenes();
    // Connected before the choice is made, so that entering the quiz cannot be missed.
    auto conn = scenes.onSceneEntered.connect([&](const std::string& name) {
        if (name == "QuestionScreen") entered = true;
    });
    h.choose("IPL");
    EXPECT_FALSE(h.app->activityIndicator.isPlaying);
    h.advance(400);
    EXPECT_EQ(h.scene(), "QuestionScreen");
    EXPECT_TRUE(entered.has_value());
    // The handler writes to entered, which is destroyed before h, so it must not stay connected
    // beyond this test.
    scenes.onSceneEntered.disconnect(conn);

    const Json questions = Json::parse(kFiveQuestions).at("result");
    // The questions are wrapped twice: the list goes under result.matchData and the mode under
    // type. matchCategory is "Practice", not the category the player chose.
    EXPECT_EQ(practice::quizParams(questions),
              Json({{"result", {{"matchData", questions}, {"matchCategory", "Practice"}}}, {"type", "practice"}}));
}

TEST(PracticeLauncher, NoPracticeStaysOnTheScreenWithTheRightMessage) {
    struct Case {
        const char* name;
        tessel::FakeReply reply;
        std::string alert;
    };
    const std::string noPractice = practice::kFailureMessage;
    // A missing, a null and an empty result are one case for the player and share one message;
    // offline has a text of its own.
    const Case cases[] = {
        {"no result", {200, "{}"}, noPractice},
        {"null result", {200, R"({"result":null})"}, noPractice},
        {"empty list", {200, R"({"result":[]})"}, noPractice},
        {"offline", tessel::FakeReply::offline(), Utilities::kOfflineMessage},
        // The backend's own error is alerted by the client; the launcher adds nothing.
        {"server error", {400, R"({"code":141,"error":"no questions today"})"}, "Error: no questions today"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Practice h;
        h.transport().on("POST", "functions/getFiveQuestions", [&](const tessel::HttpRequest&) { return c.reply; });
        h.choose("ICCWorldCup");
        h.advance(400);
        EXPECT_FALSE(h.app->activityIndicator.isPlaying);
        // No failure may leave the menu, not even a 200 reply that lacks questions.
        EXPECT_EQ(h.scene(), "MenuScene");
        EXPECT_EQ(h.alertText(), c.alert);
    }
}

}  // namespace
}  // namespace wickora::test
