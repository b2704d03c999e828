/*
 * Shows the match around a quiz in one of three layouts, which create picks from the type
 * parameter: countdown, result or practice summary. In the result layout a decided match can
 * arrive as the reply to the score just sent, as a completed-match push, or from a stored score
 * sent again later. All three end in applyResult, which writes the verdict and the opponent's
 * column and uncovers the result buttons. The pointers into the view stay null in the other two
 * layouts, and updateScene relies on that to ignore pushes there.
 */
#include "MatchScreen.h"

#include <cmath>
#include <cstdio>

#include "App.h"
#include "Question/Counter.h"
#include "render/Renderer.h"
#include "utilities/Challenge.h"
#include "utilities/OpponentPhoto.h"
#include "utilities/PracticeLauncher.h"
#include "utilities/SharingScreen.h"
#include "utilities/UserEngagements.h"
#include "utilities/cloudFunctions.h"
#include "utilities/newButton.h"
#include "utilities/records.h"

namespace wickora {

namespace {
constexpr double kStatusFontSize = 22;
constexpr double kStatusMaxWidth = 300;
constexpr double kRowGap = 34;
constexpr double kButtonGap = 40;
constexpr double kQuizFadeMs = 250;
const tessel::Color kGreen = tessel::Color::rgb255(46, 184, 76);
const tessel::Color kRed = tessel::Color::rgb255(226, 52, 44);

// A missing key or a value that is not a boolean counts as false, so a parameter given as 1 does
// not switch anything on.
bool flag(const Json& params, const char* key) { return params.contains(key) && params[key].is_boolean() && params[key].get<bool>(); }

// Halves upwards, as the own score shows.
double roundHalfUp(double v) { return std::floor(v + 0.5); }

tessel::Text& addText(const tessel::TextMeasurer& texts, tessel::Group& parent, const std::string& font,
                      const std::string& text, double size, tessel::TextAlign align = tessel::TextAlign::Center,
                      double wrap = 0) {
    auto& t = parent.add<tessel::Text>(texts, text, tessel::TextStyle{.font = font, .fontSize = size, .wrapWidth = wrap, .align = align});
    t.setColor(tessel::Color::white());
    return t;
}
}  // namespace

// 40.0 gives "40" and 22.5 gives "22.5"; a third of 100 gives "33.33333333", as the fraction
// branch keeps ten significant digits. The 1e15 bound keeps the cast to long long within its
// range; larger whole numbers take the %.10g form.
std::string scoreText(double value) {
    if (value == std::floor(value) && std::fabs(value) < 1e15) return std::to_string(static_cast<long long>(value));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", value);
    return buf;
}

// Sets the per-visit state back before anything is built, so nothing from an earlier build, such
// as pointers into its view, is used again. A type other than "practice" or "done" ends in the
// countdown layout. The handlers are tied to the scene's lifetime, as they capture this.
void MatchScreen::create(const tessel::SceneEvent& event) {
    params_ = event.params.is_object() ? event.params : Json::object();
    type_ = params_.value("type", std::string("initialize"));
    // Without a result object two empty players stand in, so the lookups of own and opponent
    // player still find an object.
    match_ = params_.contains("result") && params_["result"].is_object() ? params_["result"]
                                                                           : Json{{"player1", Json::object()}, {"player2", Json::object()}};
    score_ = params_.contains("score") ? records::numberOf(params_["score"]) : std::nullopt;
    isCounter = false;
    rateFlag_ = false;
    statusValue_.clear();
    status_ = nullptr;
    resultButtons_ = nullptr;
    rows_[0] = rows_[1] = rows_[2] = Row{};
    screenShotHeight_ = 0;
    const Json& player2 = records::player(match_, "player2");
    // The pair is unpacked opponent first. The local player can be on either side of the match, so
    // scores, names and multipliers are looked up through these two keys rather than by a fixed
    // "player1" or "player2".
    std::tie(opponentKey_, ownKey_) = app_.utility.getOpponentName(player2.is_object() ? player2.value("objectId", "") : "");

    // Pushes wait while the countdown runs; a completed match fetched after its push is shown here.
    app_.notification.holdsPush.connect([this](const std::string&) { return isCounter; }, &lifetime());
    app_.notification.matchCompleted.connect([this](const Json& match) { updateScene(match); }, &lifetime());

    addBackground();
    if (type_ == "practice") {
        buildPractice();
    } else if (type_ == "done") {
        buildDone();
    } else {
        buildInitialize();
    }
}

// Leaving before the countdown has finished means onComplete may not have cleared the flag, and
// pushes would go on being held for a countdown nobody sees.
void MatchScreen::hide(const tessel::SceneEvent& event) {
    if (event.phase == tessel::SceneEvent::Phase::Will) isCounter = false;
}

void MatchScreen::addBackground() {
    app_.utility.addBackground(view(), 360, 570);
}

// The button goes to the menu whichever id it is given. rateFlag_ is read at the release, not when
// the bar is built, so a win or a full practice score found out later still asks the menu for the
// rating prompt.
void MatchScreen::addNavBar(const std::string& title, bool withButton, const std::string& buttonId) {
    NavBarOptions options{.title = title};
    if (withButton) {
        options.button = NavBarButton{.id = buttonId, .onRelease = [this](const ButtonEvent&) {
                                          app_.utility.gotoMenu(Json{{"showRateUs", rateFlag_}});
                                          return true;
                                      }};
    }
    auto& bar = app_.navBarModule.create(view(), options);
    bar.name = "navBar";
}

// Practice shows the player alone in the middle. Otherwise the player is on the left and the
// opponent on the right, 80 to each side of the centre, whichever of them is player1. The
// opponent's image is passed on only when it is an object; without it the request carries just the
// photo tag.
void MatchScreen::addAvatars(bool practice) {
    auto& parse = app_.parse;
    const std::string ownName = parse.name ? *parse.name : parse.getUsername();
    BadgeRequest own{.name = trimText(ownName, 13), .image = parse.getUserImage(),
                     .photoTag = parse.getUserPhotoTag().value_or(1)};
    if (practice) {
        auto& badge = addPlayerBadge(app_, view(), own);
        badge.setPosition(app_._w, 130);
        return;
    }
    own.flag = parse.getUserCountry();
    auto& left = addPlayerBadge(app_, view(), own);
    left.setPosition(app_._w - 80, 140);
    const Json& opponent = records::player(match_, opponentKey_);
    BadgeRequest other{.name = trimText(records::displayName(opponent), 13), .flag = records::countryName(opponent),
                       .photoTag = records::photoTag(opponent), .size = 120};
    if (opponent.is_object() && opponent.contains("image") && opponent["image"].is_object()) other.image = opponent["image"];
    auto& right = addPlayerBadge(app_, view(), other);
    right.setPosition(app_._w + 80, 140);
}

void MatchScreen::buildInitialize() {
    addNavBar("Category", false, "");
    addAvatars(false);
    // Raised before the counter exists, so pushes are held from its first moment, and lowered in
    // onComplete before the change of scene. The match goes along as "result" for the question
    // screen to use.
    isCounter = true;
    auto& counter = view().add<Counter>(app_, CounterOptions{.onComplete = [this] {
                                            isCounter = false;
                                            app_.engine.scenes().gotoScene(
                                                "QuestionScreen",
                                                tessel::SceneOptions{.effect = tessel::SceneEffect::Fade,
                                                                     .timeMs = kQuizFadeMs,
                                                                     .params = Json{{"result", match_}}});
                                        }});
    counter.setPosition(app_._w, app_._H * 0.7);
}

// The order matters: fitStatus needs status_, the buttons are placed from the panel's position and
// height, and setOwnSide writes into the panel's rows. Submitting comes after all of these because
// its reply goes through applyResult, which uses the status line, the rows and the buttons without
// checking them.
void MatchScreen::buildDone() {
    addNavBar("Result", true, "back");
    std::string waiting = kWaitingText;
    // Straight after the questions the opponent is named as still playing; a match opened in
    // another way gets the general promise of a notification.
    if (flag(params_, "isFromQuestions")) waiting = records::displayName(records::player(match_, opponentKey_)) + kPlayingSuffix;
    status_ = &addText(app_.engine.textMeasurer(), view(), app_.FONT1, waiting, kStatusFontSize);
    status_->name = "statusLine";
    status_->setPosition(app_._w, 62);
    fitStatus();
    addAvatars(false);
    addScorePanel();
    addResultButtons();
    if (score_) setOwnSide(*score_);
    // Without a score there is nothing to send, and isScoreSubmitted keeps a score that has
    // already been delivered from being sent a second time.
    if (score_ && !flag(params_, "isScoreSubmitted")) submitScore(1);
    // A score sent again in the background may decide the match while the player looks at it.
    app_.pendingScores.setOnStored(
        [this](const std::string& id, const Json& match) {
            // The listener hears of any stored score, so the id must be that of the match on show,
            // and gameStatus must be there, as its absence means the opponent has yet to play.
            if (match_.contains("objectId") && match_["objectId"] == id && match.is_object() && match.contains("gameStatus")) {
                updateScene(match);
            }
        },
        &lifetime());
}

// Goes back to the full size before fitting, so that a short verdict such as "You win!" does not
// keep the smaller size a long waiting text needed.
void MatchScreen::fitStatus() {
    status_->setFontSize(kStatusFontSize);
    app_.utility.stringFontSizeWithWidth(*status_, kStatusMaxWidth);
}

void MatchScreen::addScorePanel() {
    static constexpr const char* kCaptions[] = {"-----Score-----", "---Multiplier---", "--Total Score--"};
    panelY_ = app_._H * 0.56;
    panelHeight_ = kRowGap * 3;
    // The lower edge of the shared picture. With a screen height of 480 the panel's centre is at
    // 268.8 and its height 102, so the edge is at 268.8 - 12.75 = 256.05: below the score row at
    // 234.8 and above the multiplier row at 268.8.
    screenShotHeight_ = panelY_ - panelHeight_ / 8;
    auto& panel = view().add<tessel::Group>();
    panel.name = "scorePanel";
    panel.setPosition(0, panelY_);
    auto& box = panel.add<tessel::Rect>(app_._W - 20, panelHeight_ + 10, 8);
    box.setFill(tessel::Color::black(0.35));
    box.setPosition(app_._w, 0);
    for (int i = 0; i < 3; ++i) {
        const double y = (i - 1) * kRowGap;
        auto& caption = addText(app_.engine.textMeasurer(), panel, app_.FONT1, kCaptions[i], 16);
        caption.setPosition(app_._w, y);
        // Both columns start as "?"; setOwnSide fills the left one and applyResult the right one
        // once their numbers are known.
        rows_[i].own = &addText(app_.engine.textMeasurer(), panel, app_.FONT2, "?", 20);
        rows_[i].own->setPosition(app_._w - 115, y);
        rows_[i].opponent = &addText(app_.engine.textMeasurer(), panel, app_.FONT2, "?", 20);
        rows_[i].opponent->setPosition(app_._w + 115, y);
    }
}

// Uses panelY_ and panelHeight_, so addScorePanel has to run first. The group stays hidden until
// applyResult has a verdict, since sharing or challenging anew makes sense only after the match is
// decided.
void MatchScreen::addResultButtons() {
    auto& group = view().add<tessel::Group>();
    group.name = "resultButtons";
    group.setVisible(false);
    resultButtons_ = &group;
    const double top = panelY_ + panelHeight_ / 2 + 40;
    // Against an agent there is nobody to challenge again, so the first button goes to the menu
    // with "random" set, which makes the menu start a search for a new opponent by itself.
    const bool agent = records::player(match_, "player2").value("isAgent", false);
    auto& first = app_.newButton.create(
        group, NewButtonOptions{.id = agent ? "play" : "newChallenge", .label = agent ? "Play" : "New challenge", .width = 200,
                                .onRelease = [this, agent](const ButtonEvent&) {
                                    app_.SOUND.play("btnTap");
                                    if (agent) {
                                        app_.utility.gotoMenu(Json{{"random", true}});
                                    } else {
                                        newChallenge();
                                    }
                                    return true;
                                }});
    first.setPosition(app_._w, top);
    auto& shareButton = app_.newButton.create(group, NewButtonOptions{.id = "share", .label = "Share", .width = 200,
                                                                      .onRelease = [this](const ButtonEvent&) {
                                                                          share();
                                                                          return true;
                                                                      }});
    shareButton.setPosition(app_._w, top + kButtonGap);
}

bool MatchScreen::resultButtonsShown() const { return resultButtons_ && resultButtons_->isVisible(); }

// Works back from the total to the points. A total of 45 with multiplier 2 shows 23, "2x" and 45:
// 22.5 is rounded up here, while the opponent's points in applyResult are shown unrounded.
void MatchScreen::setOwnSide(double total) {
    const double m = records::userMultiplier(records::player(match_, ownKey_));
    rows_[0].own->setText(scoreText(roundHalfUp(total / m)));
    rows_[1].own->setText(scoreText(m) + "x");
    rows_[2].own->setText(scoreText(total));
}

// Calls itself from the reply after a failure, with attempt counted from 1, so kSubmitAttempts of
// 3 means three sends and then the offline or time-out message. Each send starts the activity
// indicator and each reply stops it before anything else. score_ must hold a value, which
// buildDone checks before the first call.
void MatchScreen::submitScore(int attempt) {
    app_.activityIndicator.play();
    // An id that is missing or not a string is sent as an empty string rather than making the
    // conversion throw.
    const Json& id = match_.contains("objectId") ? match_["objectId"] : Json("");
    const std::string matchId = id.is_string() ? id.get<std::string>() : "";
    // Kept on the device until the server has it, and sent again later should these attempts fail.
    app_.pendingScores.submit(matchId, scoreText(*score_), [this, attempt](const Json& record) {
        app_.activityIndicator.stop();
        if (!isSuccess(record)) {
            if (attempt < kSubmitAttempts) {
                submitScore(attempt + 1);
            } else {
                app_.utility.showOffLineAndReqTimeOut(record);
            }
            return;
        }
        const Json& result = cloud::resultOf(record);
        if (!result.is_object() || !result.contains("gameStatus")) return;  // opponent still to play
        applyResult(result);
        // Read after applyResult, which has just set statusValue_. The flag travels to the menu
        // when the player leaves through the bar.
        if (statusValue_ == "win") rateFlag_ = true;
    }, &lifetime());
}

// Fills only the verdict and the opponent's column; the own column belongs to the caller.
// statusValue_ is what share and the rating flag read later, so it has to change together with the
// visible text. Needs the "done" layout, as the pointers are used unchecked.
void MatchScreen::applyResult(const Json& match) {
    switch (records::result(match, ownKey_, opponentKey_)) {
        case records::Result::Loss:
            status_->setText("You lose!");
            statusValue_ = "lose";
            break;
        case records::Result::Tie:
            status_->setText("Quiz tie!");
            statusValue_ = "tie";
            break;
        case records::Result::Win:
            status_->setText("You win!");
            statusValue_ = "win";
            break;
    }
    fitStatus();
    const double mo = records::userMultiplier(records::player(match, opponentKey_));
    // A missing opponent score counts as 0. A total of 45 with multiplier 2 gives the rows 22.5,
    // "2x" and 45.
    const double t = records::score(match, opponentKey_).value_or(0);
    rows_[0].opponent->setText(scoreText(t / mo));
    rows_[1].opponent->setText(scoreText(mo) + "x");
    rows_[2].opponent->setText(scoreText(t));
    resultButtons_->setVisible(true);
}

// Takes the own column from the match that arrived instead of from score_, so the screen also
// fills in when it was opened without a score. Running it twice with the same match just writes
// the same texts again. match_ is left as it was, and newChallenge goes on reading the category
// and opponent from there.
void MatchScreen::updateScene(const Json& match) {
    if (!status_ || !match.is_object()) return;  // only the "done" state shows a result
    const double own = records::score(match, ownKey_).value_or(0);
    const double m = records::userMultiplier(records::player(match, ownKey_));
    applyResult(match);
    rows_[0].own->setText(scoreText(roundHalfUp(own / m)));
    rows_[1].own->setText(scoreText(m) + "x");
    rows_[2].own->setText(scoreText(own));
}

void MatchScreen::newChallenge() {
    const std::string category = match_.value("matchCategory", "");
    const std::string opponentId = records::player(match_, opponentKey_).value("objectId", "");
    challengePlayer(app_, category, opponentId, lifetime());
}

// The picture is taken at once, before the preview is added, so that the preview is not part of
// it. The rest waits kShareDelayMs and is tied to the scene's lifetime, so leaving in the meantime
// drops it.
void MatchScreen::share() {
    captureScreen();
    const bool isWin = statusValue_ == "win";
    app_.engine.runtime().after(
        kShareDelayMs,
        [this, isWin](const tessel::TimerEvent&) {
            auto preview = SharingScreen::create(app_, view());
            // The cancel handler holds the preview weakly, so it neither keeps it alive nor
            // touches it once it is gone.
            std::weak_ptr<SharingScreen> weakPreview = preview;
            view().insert(app_.sharingHandler.create({.onCancel = [weakPreview](const Json&) {
                                                          if (auto p = weakPreview.lock()) p->hide(true);
                                                      },
                                                      .isUserWin = isWin}));
            preview->setX(app_._w);
            preview->showWithTrans();
        },
        &lifetime());
}

// Saves the strip from 36 down to the edge set by addScorePanel, or to 70% of the screen height
// when there is no panel. If the path cannot be resolved or the capture fails, it returns without
// adding a picture, and share still goes on to the preview.
void MatchScreen::captureScreen() {
    const double bottom = screenShotHeight_ > 0 ? screenShotHeight_ : app_._H * 0.7;
    const auto& dirs = app_.engine.directories();
    const auto path = dirs.resolve(kCaptureFile, tessel::BaseDir::Temporary);
    if (!path) return;
    tessel::Renderer renderer(dirs);
    // The last size is a height, not a coordinate: an edge at 256.05 gives 256.05 - 36 = 220.05.
    if (!renderer.captureArea(app_.engine.stage(), 0, 36, app_._W, bottom - 36, path->string())) {
        app_.engine.log("capture failed: " + renderer.lastError());
        return;
    }
    auto& picture = view().add<tessel::Image>(dirs, kCaptureFile, tessel::BaseDir::Temporary);
    picture.setVisible(false);
    picture.toBack();
}

// Before the practice is done only the bar and the player's badge are shown. Afterwards the score
// is turned back into a share of correct answers, and the buttons depend on whether the player is
// a guest.
void MatchScreen::buildPractice() {
    const bool done = flag(params_, "isPracticeDone");
    addNavBar("Result", true, done ? "home" : "back");
    addAvatars(true);
    if (!done) return;
    const Json& data = match_.contains("matchData") ? match_["matchData"] : Json();
    const std::size_t n = data.is_object() || data.is_array() ? data.size() : 0;
    // Undoes the scoring: the total divided by the multiplier and by the points per question gives
    // the number of right answers, rounded to a whole one.
    const double q = roundHalfUp(score_.value_or(0) / app_.stackModule.currentMultilier / Utilities::scoresPerQuestion);
    // With 10 questions and 7 right this gives 70, and the other circle gets 30; with 3 and 1 they
    // show 33.33333333 and 66.66666667. No questions gives 0 instead of a division by zero.
    const double c = n == 0 ? 0 : 100.0 / static_cast<double>(n) * q;
    const std::string percent = scoreText(c) + "%";

    auto& message = addText(app_.engine.textMeasurer(), view(), app_.FONT1, "You scored " + percent + " in this practice session.", 20,
                            tessel::TextAlign::Center, 290);
    message.name = "practiceMessage";
    message.setPosition(app_._w, 240);
    const double circleY = 345;
    auto circle = [&](double x, tessel::Color color, const std::string& title, const std::string& value, const char* id) {
        auto& heading = addText(app_.engine.textMeasurer(), view(), app_.FONT1, title, 18);
        heading.setColor(color);
        heading.setPosition(x, circleY - 62);
        auto& ring = view().add<tessel::Circle>(42);
        ring.setFill(tessel::Color::black(0.35));
        ring.setStroke(color);
        ring.setStrokeWidth(5);
        ring.setPosition(x, circleY);
        auto& label = addText(app_.engine.textMeasurer(), view(), app_.FONT2, value, 24);
        label.name = id;
        label.setPosition(x, circleY);
    };
    circle(app_._w - 75, kGreen, "Correct", percent, "correctPercent");
    circle(app_._w + 75, kRed, "In correct", scoreText(100 - c) + "%", "incorrectPercent");
    if (c == 100) rateFlag_ = true;

    const bool guest = app_.parse.isGuestUser();

    // Buttons are stacked from the bottom upwards, so the first one added is the lowest. At a
    // height of 480 they land at 450, 410 and 370, with "Practice again" on top for a signed-in
    // player. A guest has it at the bottom and "Sign in" above it.
    double y = app_._H - 30;
    auto addButton = [&](const char* id, const char* label, std::function<void()> action) {
        auto& b = app_.newButton.create(view(), NewButtonOptions{.id = id, .label = label, .width = 200,
                                                                 .onRelease = [action = std::move(action)](const ButtonEvent&) {
                                                                     action();
                                                                     return true;
                                                                 }});
        b.setPosition(app_._w, y);
        y -= kButtonGap;
    };
    if (!guest) {
        addButton("challengeFriend", "Challenge a friend", [this] {
            app_.SOUND.play("btnTap");
            app_.engine.scenes().gotoScene("FriendListScene", tessel::SceneOptions{.effect = tessel::SceneEffect::Fade, .timeMs = 150});
        });
        addButton("play", "Play", [this] {
            app_.SOUND.play("btnTap");
            app_.utility.gotoMenu(Json{{"random", true}});
        });
    }
    addButton("practiceAgain", "Practice again", [this] { startPracticeMode(app_); });
    if (guest) {
        addButton("signIn", "Sign in", [this] {
            app_.SOUND.play("btnTap");
            app_.parse.isGuestUserAlert();
        });
        // Over everything else on the screen.
        view().insert(UserEngagements::create(app_, c > 50 ? "above_average" : "below_average"));
    }
}

}  // namespace wickora
