// Renders the quiz's screens (countdown, a match question before and after a wrong answer, a
// practice question answered right). Pictures go to $WICKORA_QUIZ_SHOTS when set, else to a
// temporary folder; the test checks that each one rendered.
#include <cstdlib>
#include <filesystem>

#include "Question/Counter.h"
#include "quiz_fixture.h"

namespace wickora::test {
namespace {

struct ScreensTest : QuizFixture {
    ScreensTest() {
        const char* dir = std::getenv("WICKORA_QUIZ_SHOTS");
        out = dir ? std::filesystem::path(dir) : kept.path;
        std::filesystem::create_directories(out);
        driver().setOutputDir(out);
    }
    void shot(const std::string& name) {
        ASSERT_TRUE(driver().execute("screenshot " + name).ok) << name;
        EXPECT_TRUE(std::filesystem::exists(out / name)) << name;
    }
    KeptDataDir kept;
    std::filesystem::path out;
};

TEST_F(ScreensTest, QuizScreensRender) {
    startQuiz({{"result", matchRecord()}});
    auto& view = app().engine.scenes().currentScene()->view();
    advance(3010);
    shot("quiz-match-question.png");
    tap(card()->answers()[0].correct ? card()->answers()[1].text : card()->answers()[0].text);
    shot("quiz-match-wrong.png");
    advance(2100);
    advance(13000);
    shot("quiz-match-red.png");

    auto& counter = view.add<Counter>(app(), CounterOptions{});
    counter.setPosition(app()._w, app()._H * 0.7);
    advance(1250);
    shot("quiz-countdown.png");

    app().engine.scenes().gotoScene("MenuScene");
    advance(50);
    startQuiz({{"result", practiceRecord()}, {"type", "practice"}});
    advance(500);
    for (const auto& a : card()->answers())
        if (a.correct) tap(a.text);
    shot("quiz-practice-right.png");
}

}  // namespace
}  // namespace wickora::test
