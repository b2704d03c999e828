#pragma once
// The quiz controller: plays the questions of a match or a practice one card after the other,
// adds up the points (10 per correct answer plus the time bonus), and after the last card hands
// the total times the multiplier then in force to "MatchScreen".
#include <vector>

#include <nlohmann/json.hpp>

#include "display/Group.h"

namespace wickora {

class App;
class Question;

// The questions of a match record's matchData: list order for a list, key order for a map.
std::vector<nlohmann::json> questionList(const nlohmann::json& result);

// What the match screen receives at the end of a quiz.
nlohmann::json quizEndParams(const nlohmann::json& quizParams, int score, double multiplier);

class QuestionController final : public tessel::Group {
public:
    // params: {result, type}; builds the controller and shows the first card.
    QuestionController(App& app, nlohmann::json params);

    int score = 0;                 // points so far, without the multiplier
    Question* question = nullptr;  // the card on screen

    bool isPractice() const;
    const nlohmann::json& params() const { return params_; }
    int position() const { return position_; }  // number of the next question to show, from 1

private:
    void showNext();
    void onCardComplete(bool correct, int bonus);
    void finish();

    App& app_;
    nlohmann::json params_;
    std::vector<nlohmann::json> questions_;
    int position_ = 1;
};

}  // namespace wickora
