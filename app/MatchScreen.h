#pragma once
// The match screen around a quiz: before a match's questions both players and the start
// countdown; after them the score submission, the wait for the opponent and the result with
// "New challenge"/"Play" and "Share"; after a practice quiz the share of correct answers.
//
// Parameters (all optional): type ("initialize" default, "done", "practice"), result (the match,
// or for practice {matchData, matchCategory "Practice"}), score (the player's total, points times
// the multiplier), isFromQuestions, isPracticeDone, isScoreSubmitted.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "display/Group.h"
#include "display/Text.h"
#include "scene/SceneManager.h"

namespace wickora {

class App;
class NewButton;
using Json = nlohmann::json;

class MatchScreen final : public tessel::Scene {
public:
    static constexpr int kSubmitAttempts = 3;
    static constexpr double kShareDelayMs = 250;
    static constexpr const char* kCaptureFile = "matchStateScreen.png";
    static constexpr const char* kWaitingText = "We will notify you when opponent take their turn";
    static constexpr const char* kPlayingSuffix = " is playing, please wait for a while";

    explicit MatchScreen(App& app) : app_(app) {}
    void create(const tessel::SceneEvent& event) override;
    void hide(const tessel::SceneEvent& event) override;

    // A completed match (MatchCompleted push) shown in place of the wait; only in "done".
    void updateScene(const Json& match);
    void captureScreen();

    bool isCounter = false;  // the start countdown runs (pushes wait meanwhile)

    // For tests and the driver.
    struct Row {
        tessel::Text* own = nullptr;
        tessel::Text* opponent = nullptr;
    };
    tessel::Text* statusLine() const { return status_; }
    const std::string& status() const { return statusValue_; }
    Row scoreRow() const { return rows_[0]; }
    Row multiplierRow() const { return rows_[1]; }
    Row totalRow() const { return rows_[2]; }
    bool rateFlag() const { return rateFlag_; }
    bool resultButtonsShown() const;
    double screenShotHeight() const { return screenShotHeight_; }

private:
    void addBackground();
    void addNavBar(const std::string& title, bool withButton, const std::string& buttonId);
    void addAvatars(bool practice);
    void buildInitialize();
    void buildDone();
    void buildPractice();
    void addScorePanel();
    void addResultButtons();
    void submitScore(int attempt);
    void applyResult(const Json& match);
    void setOwnSide(double total);
    void fitStatus();
    void newChallenge();
    void share();

    App& app_;
    Json params_ = Json::object();
    Json match_ = Json::object();
    std::string type_ = "initialize";
    std::string ownKey_ = "player1", opponentKey_ = "player2";
    std::optional<double> score_;
    bool rateFlag_ = false;
    std::string statusValue_;
    tessel::Text* status_ = nullptr;
    Row rows_[3];
    double panelY_ = 0, panelHeight_ = 0;
    double screenShotHeight_ = 0;
    tessel::Group* resultButtons_ = nullptr;
};

// A score as the screen shows it: whole numbers without a fraction, others as computed (22.5).
std::string scoreText(double value);

}  // namespace wickora
