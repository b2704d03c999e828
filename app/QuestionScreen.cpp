/*
 * Sets up the quiz scene and handles leaving it early. The controller plays the cards by itself;
 * this screen reaches into it for the current card and the score. Home leaves a practice at once,
 * while in a match it pauses the card and asks first: "No" resumes, "Yes" sends the score and goes
 * to the menu once the reply carries no error.
 */
#include "QuestionScreen.h"

#include "App.h"
#include "Question/Question.h"
#include "Question/QuestionController.h"
#include "display/Image.h"
#include "utilities/cloudFunctions.h"

namespace wickora {

namespace {
constexpr int kYes = 2;  // "No" is 1
}

void QuestionScreen::create(const tessel::SceneEvent& event) {
    params_ = event.params.is_object() ? event.params : nlohmann::json::object();
    // No push interrupts a quiz.
    app_.notification.holdsPush.connect([](const std::string&) { return true; }, &lifetime());
    app_.utility.addBackground(view(), 360, 570);

    // Adding the controller already shows the first card, so params_ has to be settled before
    // this.
    controller_ = &view().add<QuestionController>(app_, params_);

    const bool practice = controller_->isPractice();
    NavBarOptions bar;
    // A match leaves the title empty because the card's timer takes that place.
    bar.title = practice ? "Practice" : "";
    bar.button = NavBarButton{.id = "home", .onRelease = [this](const ButtonEvent&) {
                                  onHome();
                                  return true;
                              }};
    app_.navBarModule.create(view(), bar);
    // The question timer sits in the bar's middle: keep the cards above the bar's tint.
    view().moveToFront(*controller_);
}

void QuestionScreen::onHome() {
    if (controller_->isPractice()) {
        app_.utility.gotoMenu();  // leaving a practice needs no confirmation and sends nothing
        return;
    }
    askToSurrender();
}

// There is no card after the last one has completed, hence the test. Resuming a timer that is not
// paused does nothing, so this may be called more than once.
void QuestionScreen::resumeCard() {
    if (controller_->question) controller_->question->resume();
}

void QuestionScreen::askToSurrender() {
    if (controller_->question) controller_->question->pause();
    app_.utility.showAlert("Wickora", std::string(kSurrenderQuestion), {"No", "Yes"},
                           [this](const tessel::AlertEvent& e) {
                               // Closed without a button (index 1000) counts as "No": the
                               // question must not stay paused for good.
                               if (e.index == kYes)
                                   surrender();
                               else
                                   resumeCard();
                           }, &lifetime());
}

// The card stays paused from askToSurrender until the reply arrives, so waiting for the network
// costs the player no time.
void QuestionScreen::surrender() {
    app_.activityIndicator.play({.enableText = true, .text = "Leaving quiz"});
    // Stays empty when the quiz has no result record or the record has no objectId.
    const std::string matchId = params_.contains("result") && params_["result"].is_object()
                                    ? params_["result"].value("objectId", std::string())
                                    : std::string();
    // Sends the points without the multiplier, which the controller applies in its own finish.
    cloud::setMyScore(app_.parse, matchId, std::to_string(controller_->score),
                      [this](const Json& record) {
                          app_.activityIndicator.stop();
                          // Resumed before the reply is examined, because after an error the
                          // player stays in the quiz and the count has to go on.
                          resumeCard();
                          if (record.contains("error")) {
                              app_.utility.showOffLineAndReqTimeOut(record);
                              return;
                          }
                          // Stops the count just resumed, so that no timeout can complete the card
                          // while the scene is being left.
                          if (controller_->question) controller_->question->cancelTimer();
                          // cancelTimer stops the sound a second later and through the timer's own
                          // lifetime; this stops it at once.
                          app_.SOUND.stop("quizSound");  // no ticking over the menu
                          app_.utility.gotoMenu();
                      }, &lifetime());
}

}  // namespace wickora
