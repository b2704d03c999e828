#pragma once
// The quiz screen: the background, the quiz controller and the navigation bar. In practice the
// bar's "home" button leads straight to the main menu; in a match it opens the surrender dialog
// (the question timer sits in the bar's middle).
//
// Entered with {result: a Match record, or {matchData, matchCategory: "Practice"}; type:
// "practice" for a practice quiz, absent for a match}; it ends on "MatchScreen" with the
// record of quizEndParams (Question/QuestionController.h).
#include <nlohmann/json.hpp>

#include "scene/SceneManager.h"

namespace wickora {

class App;
class QuestionController;

class QuestionScreen final : public tessel::Scene {
public:
    static constexpr const char* kSurrenderQuestion = "You may lose. Do you want to surrender?";

    explicit QuestionScreen(App& app) : app_(app) {}
    void create(const tessel::SceneEvent& event) override;

    QuestionController* controller() const { return controller_; }

private:
    void onHome();
    void askToSurrender();
    void surrender();
    void resumeCard();

    App& app_;
    nlohmann::json params_;
    QuestionController* controller_ = nullptr;
};

}  // namespace wickora
