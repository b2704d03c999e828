#pragma once
// A started app with recorder scenes for where the quiz leads (the match screen, the menu), a
// driver that acts without settling (timings are exact), and builders of question records.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "App.h"
#include "AppHarness.h"
#include "Question/Question.h"
#include "Question/QuestionController.h"
#include "Question/Timer.h"
#include "QuestionScreen.h"

namespace wickora::test {

// Remembers the parameters it was entered with.
class RecorderScene final : public tessel::Scene {
public:
    explicit RecorderScene(std::map<std::string, Json>& entered) : entered_(entered) {}
    // Keyed by scene name, so entering the same scene again replaces the earlier parameters.
    void create(const tessel::SceneEvent& e) override { entered_[name()] = e.params; }

private:
    std::map<std::string, Json>& entered_;
};

inline Json questionRecord(int i, Json extra = Json::object()) {
    Json q = {{"question", "Question " + std::to_string(i) + "?"},
              {"answer", "Right " + std::to_string(i)},
              {"pOptions", {"Wrong " + std::to_string(i) + "a", "Wrong " + std::to_string(i) + "b",
                            "Wrong " + std::to_string(i) + "c"}},
              {"answerDetails", "Because " + std::to_string(i) + "."}};
    // Extra fields are merged last: they add to the record, as an image does, or replace a default
    // of the same name.
    q.update(extra);
    return q;
}

// A match as the server sends it: matchData keyed "0" to "4".
inline Json matchRecord(int questions = 5) {
    Json data = Json::object();
    // Keys count from 0 but texts from 1, so key "0" holds "Question 1?".
    for (int i = 0; i < questions; ++i) data[std::to_string(i)] = questionRecord(i + 1);
    return {{"objectId", "Match00001"}, {"matchCategory", "Questions"}, {"matchData", data}};
}

inline Json practiceRecord(int questions = 5) {
    // Practice data is an array, unlike a match's keyed object, and the record has no objectId.
    Json data = Json::array();
    for (int i = 0; i < questions; ++i) data.push_back(questionRecord(i + 1));
    return {{"matchData", data}, {"matchCategory", "Practice"}};
}

struct QuizFixture : ::testing::Test {
    QuizFixture() {
        // Registered under the real scenes' names, so the quiz's own scene changes end in a
        // recorder.
        for (const char* name : {"MatchScreen", "MenuScene"})
            h.app->engine.scenes().registerScene(name, [this] { return std::make_unique<RecorderScene>(entered); });
        h.harness.driver().setSettleMs(0);
    }

    App& app() { return *h.app; }
    tessel::Driver& driver() { return h.harness.driver(); }
    void advance(double ms) { h.advance(ms); }

    void startQuiz(const Json& params) {
        h.app->engine.scenes().gotoScene("QuestionScreen", {.params = params});
        advance(20);
    }
    QuestionScreen* screen() {
        return dynamic_cast<QuestionScreen*>(h.app->engine.scenes().currentScene());
    }
    // Null once the quiz has left its screen, so use it only while the question screen is current.
    Question* card() { return screen() ? screen()->controller()->question : nullptr; }
    // A failed assertion here leaves only this function; the calling test goes on.
    void tap(const std::string& text) { auto r = driver().execute("tap \"" + text + "\""); ASSERT_TRUE(r.ok) << text << ": " << r.message; }
    // Needs a card with a timer, which practice cards do not have.
    std::string timerText() { return card()->timer()->display().text(); }

    // Counts every matching sound since the app started, so compare with an earlier count where
    // others may have played.
    int soundsNamed(const std::string& file) {
        int n = 0;
        for (const auto& s : h.platform().soundsPlayed())
            if (s.file.find(file) != std::string::npos) ++n;
        return n;
    }

    AppHarness h;
    std::map<std::string, Json> entered;
};

}  // namespace wickora::test
