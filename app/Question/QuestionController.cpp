/*
 * Runs a quiz as a chain of cards. showNext puts up a card whose completion calls onCardComplete,
 * which adds the points, removes the card and calls either showNext again or finish. position_ is
 * already one ahead of the card on screen, and the end of the quiz is found from it. finish packs
 * the total and the quiz's own parameters for the next scene.
 */
#include "Question/QuestionController.h"

#include <cmath>

#include "App.h"
#include "Question/Question.h"

namespace wickora {

namespace {
std::string quizType(const nlohmann::json& params) {
    return params.is_object() && params.contains("type") && params["type"].is_string()
               ? params["type"].get<std::string>()
               : std::string();
}
}  // namespace

// A map is walked in the text order of its keys, so "10" comes before "2". A missing or
// differently typed matchData gives an empty list.
std::vector<nlohmann::json> questionList(const nlohmann::json& result) {
    std::vector<nlohmann::json> list;
    if (!result.is_object() || !result.contains("matchData")) return list;
    const auto& data = result["matchData"];
    if (data.is_array() || data.is_object())
        for (const auto& q : data) list.push_back(q);
    return list;
}

// A score of 30 with a multiplier of 2.5 is sent as the integer 75, while 25 with 1.5 stays 37.5.
// A quiz without a type is reported as "done".
nlohmann::json quizEndParams(const nlohmann::json& quizParams, int score, double multiplier) {
    const std::string type = quizType(quizParams);
    const bool practice = type == "practice";
    nlohmann::json end;
    end["result"] = quizParams.is_object() && quizParams.contains("result") ? quizParams["result"]
                                                                            : nlohmann::json::object();
    end["type"] = type.empty() ? std::string("done") : type;
    end["isFromQuestions"] = true;
    end["isPracticeDone"] = practice;
    const double total = score * multiplier;
    // Whole totals stay whole numbers on the way (75, not 75.0).
    if (std::floor(total) == total)
        end["score"] = static_cast<long long>(total);
    else
        end["score"] = total;
    return end;
}

// questions_ must be filled before showNext, which takes both the card and the total from it.
QuestionController::QuestionController(App& app, nlohmann::json params) : app_(app), params_(std::move(params)) {
    if (!params_.is_object()) params_ = nlohmann::json::object();
    questions_ = questionList(params_.contains("result") ? params_["result"] : nlohmann::json());
    showNext();
}

bool QuestionController::isPractice() const { return quizType(params_) == "practice"; }

void QuestionController::showNext() {
    const auto index = static_cast<std::size_t>(position_ - 1);
    // With no questions at all one placeholder card still shows, then the quiz finishes.
    QuestionOptions options = index < questions_.size() ? questionOptionsFrom(questions_[index]) : QuestionOptions{};
    if (const auto type = quizType(params_); !type.empty()) options.mode = type;
    // At least 1, so that the placeholder card reads "1/1" and not "1/0".
    options.total = std::max<int>(1, static_cast<int>(questions_.size()));
    options.current = position_;
    options.onComplete = [this](bool correct, int bonus) { onCardComplete(correct, bonus); };
    question = &add<Question>(app_, std::move(options));
    ++position_;
}

// Runs inside the card's own finish, which holds a reference to the card, so destroying it here
// does not pull it from under the running call.
void QuestionController::onCardComplete(bool correct, int bonus) {
    if (correct) score += Utilities::scoresPerQuestion + bonus;
    if (question) question->destroy();
    question = nullptr;
    // position_ - 1 is the number of cards shown. After the fifth of five it is 5 and the quiz
    // ends; with no questions it is 1 after the placeholder, which ends it too.
    if (position_ - 1 < static_cast<int>(questions_.size()))
        showNext();
    else
        finish();
}

void QuestionController::finish() {
    app_.SOUND.play("result");
    tessel::SceneOptions options;
    options.effect = tessel::SceneEffect::None;
    // The multiplier is read here, at the end, so a change during the quiz applies to all of its
    // points.
    options.params = quizEndParams(params_, score, app_.stackModule.currentMultilier);
    app_.engine.scenes().gotoScene("MatchScreen", std::move(options));
}

}  // namespace wickora
