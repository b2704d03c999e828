#pragma once
// One question card of a quiz: the question in a white box, an optional picture, the answers in
// random order ("all of the above" / "none of the above" last), the position (2/5), and in a
// match the question timer; in practice the navigator's "next" button instead. It takes one
// answer, colours it, plays the answer sound and reports (correct, bonus) to its owner.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Timer.h"
#include "display/Group.h"
#include "display/Shapes.h"
#include "display/Text.h"
#include "utilities/utilities.h"

namespace wickora {

class App;
class Navigator;
class Timer;

inline constexpr const char* kAnswerNotAvailable = "Answer not available";

struct AnswerEntry {
    std::string text;
    bool correct = false;
    bool operator==(const AnswerEntry&) const = default;
};

// The wrong answers in their order, then the correct one; 2n random swaps; then every answer
// among the first n - 1 reading "all of the above" or "none of the above" (any case) is swapped
// with the last.
std::vector<AnswerEntry> orderAnswers(const std::vector<std::string>& wrong, const std::string& correct,
                                      std::mt19937& random);
bool isAboveAnswer(const std::string& text);

struct QuestionOptions {
    std::string question = "Who was the first batsman to score a double century in a One Day International?";
    std::string answer = "Sachin Tendulkar";
    std::vector<std::string> pOptions = {"Virender Sehwag", "Rohit Sharma", "Chris Gayle"};
    std::string answerDetails = "Sachin Tendulkar scored 200 not out against South Africa in 2010.";
    std::optional<nlohmann::json> image;  // file record {name, url}
    int time = 20;
    std::string mode = "normal";  // "practice", else a match
    int total = 5;
    int current = 1;
    std::function<void(bool correct, int bonus)> onComplete;
    std::optional<std::uint32_t> seed;  // fixes the answer order (tests); random otherwise
};

// The card options of a question record; absent fields keep their placeholders, and an answer
// that is present without text stays empty (shown as "Answer not available").
QuestionOptions questionOptionsFrom(const nlohmann::json& record);

class Question final : public tessel::Group {
public:
    static constexpr double kBarHeight = 37;     // the navigation bar above the card
    static constexpr double kNextDelayMs = 2000;  // answer shown before the next card (match)
    static constexpr tessel::Color kGreen = tessel::Color::rgb255(0, 130, 3);
    static constexpr tessel::Color kRed = tessel::Color::rgb255(145, 6, 6);

    Question(App& app, QuestionOptions options);
    ~Question() override;
    Question(const Question&) = delete;
    Question& operator=(const Question&) = delete;

    int cancelTimer();
    void pause();
    void resume();
    void destroy();

    enum class State { Waiting, Answered, Done };
    State state() const { return state_; }
    bool isPractice() const { return options_.mode == "practice"; }
    const std::vector<AnswerEntry>& answers() const { return answers_; }
    tessel::Rect& answerFace(std::size_t i) { return *buttons_.at(i).face; }
    Timer* timer() const { return timer_; }
    Navigator* navigator() const { return navigator_; }
    tessel::Text& questionText() { return *questionText_; }
    tessel::Text& positionLabel() { return *label_; }
    double questionBoxHeight() const { return boxHeight_; }
    bool isBlocked() const { return blocker_ && blocker_->isEnabled(); }

private:
    struct AnswerButton {
        tessel::Rect* face = nullptr;
        std::shared_ptr<HomeMadeButton> parts;
    };
    void build();
    double buildQuestionBox(double top, double textArea);
    void buildAnswers(double top);
    void answer(std::size_t index);
    void timeout();
    void showCorrect();
    void finish(bool correct, int bonus);

    App& app_;
    QuestionOptions options_;
    std::mt19937 random_;
    std::vector<AnswerEntry> answers_;
    std::vector<AnswerButton> buttons_;
    State state_ = State::Waiting;
    bool correct_ = false;
    double boxHeight_ = 0;
    double answersBottom_ = 0;
    Timer* timer_ = nullptr;
    Navigator* navigator_ = nullptr;
    tessel::Text* questionText_ = nullptr;
    tessel::Text* label_ = nullptr;
    tessel::Group* pictureLayer_ = nullptr;
    std::unique_ptr<TouchBlocker> blocker_;
    tessel::TimerHandle completion_;
};

}  // namespace wickora
