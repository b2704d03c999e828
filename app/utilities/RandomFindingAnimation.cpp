/*
 * Runs the search for a random opponent as an overlay: two slanted doors close over the screen, a
 * countdown runs, and a match is joined, waited in or given up. createRandomMatch asks for a
 * category and startSearch sends the join request; a reply, the last tick, the Cancel button or
 * loadMatchAndGoNext then leads to updateOpponent, which opens the quiz, or to hide. The phase,
 * match ids and completion live in app_.randomSearch, which outlasts the overlay. Join and end
 * replies therefore look the overlay up through a weak pointer, and the phase decides whether a
 * late event still counts.
 */
#include "utilities/RandomFindingAnimation.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "App.h"
#include "Question/Counter.h"
#include "utilities/CategorySelection.h"
#include "utilities/OpponentPhoto.h"
#include "utilities/TransparentButton.h"
#include "utilities/cloudFunctions.h"
#include "utilities/newButton.h"
#include "utilities/records.h"

namespace wickora {

namespace {
// Measured vertically from app_._h to each closed door's inner edge at x = app_._w, so the strip
// between the doors is 20 high there.
constexpr double kDoorGap = 10;
constexpr const char* kSearchingCaption = "Searching opponent";
constexpr const char* kFlagDir = "assets/images/countryList/flags/";

// Pads 9 to "09" and leaves 15 alone. Nothing carries into minutes, so the "00:" the callers put
// in front fits values below 60.
std::string twoDigits(int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

// Checked before match["objectId"] is read: on a const Json, operator[] requires that the key
// exists.
bool isMatch(const Json& value) { return value.is_object() && value.contains("objectId"); }
}  // namespace

// The parent holds the overlay through the inserted shared pointer, while randomSearch.overlay can
// expire. Setting it here also makes an older overlay's destructor leave the shared state to this
// one.
RandomFindingAnimation& RandomFindingAnimation::create(App& app, tessel::Group& parent) {
    auto overlay = std::make_shared<RandomFindingAnimation>(app);
    parent.insert(overlay);
    overlay->build();
    app.randomSearch.overlay = overlay;
    return *overlay;
}

RandomFindingAnimation::RandomFindingAnimation(App& app) : app_(app) { name = "randomFindingAnimation"; }

RandomFindingAnimation::~RandomFindingAnimation() {
    countdownTimer_.cancel();
    auto& s = app_.randomSearch;
    // An object being destroyed by its last shared pointer is already expired to weak pointers, so
    // a live one here must be another overlay.
    if (!s.overlay.expired()) return;  // a newer overlay runs the search
    app_.activityIndicator.readAhead(false);  // it outlives the menu; the sheet need not
    s.countdownRunning = false;
    if (s.phase == RandomSearch::Phase::Searching) {
        // The menu went away mid-search: a known waiting match is given up like a late reply's.
        const auto waiting = std::exchange(s.waitingMatchId, std::nullopt);
        // waitingMatchId had to be emptied first, since dropLateJoinReply returns early for the id
        // it still holds. isWaiting is set so that the matchOrDelete path is taken.
        if (waiting) dropLateJoinReply(app_, Json{{"response", {{"result", {{"objectId", *waiting}, {"isWaiting", true}}}}}});
        s.phase = RandomSearch::Phase::Idle;
    } else if (s.phase == RandomSearch::Phase::Found) {
        s.phase = RandomSearch::Phase::Idle;
    }
}

RandomSearch& RandomFindingAnimation::state() { return app_.randomSearch; }

void RandomFindingAnimation::build() {
    const double W = app_._W, H = app_._H;
    setVisible(false);
    cover_ = &add<tessel::Rect>(W, H);
    cover_->setPosition(app_._w, app_._h);
    cover_->setFill(tessel::Color::black(0.8));
    // The cover swallows every touch and tap while the overlay is up.
    cover_->addTouchListener([](const tessel::TouchEvent&) { return true; });
    cover_->addTapListener([](const tessel::TapEvent&) { return true; });

    // A door 1.5 * H by W turned by 45 degrees reaches (half width + half height) * 0.7071 above
    // and below its centre, and its long edge crosses the vertical through the centre W / 2 /
    // 0.7071 away. For W = 320, H = 480 and _h = 240, reach is 367.7 and the edge is 226.3 away:
    // the doors rest at -368.7 and 848.7, one unit off screen, and close at 3.7 and 476.3.
    const double diagonal = 1 / std::sqrt(2.0);
    const double reach = (1.5 * H / 2 + W / 2) * diagonal;  // half the turned door's height
    upperClosedY_ = app_._h - kDoorGap - W / 2 / diagonal;
    lowerClosedY_ = app_._h + kDoorGap + W / 2 / diagonal;
    upperRestY_ = -reach - 1;
    lowerRestY_ = H + reach + 1;
    auto makeDoor = [&](double y) {
        auto& door = add<TransparentButton>(
            app_, TransparentButtonOptions{.width = 1.5 * H, .height = W, .borderWidth = 4, .isButton = true,
                                           .gradient = tessel::Color::white(0.3)});
        door.setBackgroundColor(tessel::Color::white(0.1));
        door.setRotation(-45);
        door.setPosition(app_._w, y);
        // The doors only slide: drawn once, then laid where they are.
        door.setCachedAsLayer(true);
        return &door;
    };
    upperDoor_ = makeDoor(upperRestY_);
    lowerDoor_ = makeDoor(lowerRestY_);

    playerCard_ = &add<tessel::Group>();
    playerCard_->name = "playerCard";
    playerCard_->setVisible(false);
    // It never changes while shown, so it is laid as one picture, drawn before the doors close.
    playerCard_->setCachedAsLayer(true);
    auto& parse = app_.parse;
    BadgeRequest own{.image = parse.getUserImage(), .photoTag = parse.getUserPhotoTag().value_or(1), .size = 120};
    auto& badge = addPlayerBadge(app_, *playerCard_, own);
    badge.setPosition(50, 80);
    const std::string ownName = parse.name ? *parse.name : parse.getUsername();
    auto& nameText = playerCard_->add<tessel::Text>(app_.engine.textMeasurer(), trimText(ownName, 15), tessel::TextStyle{.font = app_.FONT1, .fontSize = 20});
    nameText.setAnchor(0, 1);
    nameText.setPosition(100, 78);
    nameText.setColor(tessel::Color::white());
    auto& flag = playerCard_->add<tessel::Image>(app_.engine.directories(), kFlagDir + parse.getUserCountry() + ".png",
                                                 tessel::BaseDir::Resource, 38, 38);
    flag.setAnchor(0, 0);
    flag.setPosition(100, 82);

    opponentCard_ = &add<OpponentPhoto>(app_);
    opponentCard_->setPosition(50, H - 140);
    opponentCard_->placeholder().setVisible(false);
    opponentCard_->text().setVisible(false);
}

void RandomFindingAnimation::drawAhead(bool on) {
    const std::initializer_list<tessel::DisplayObject*> layers{upperDoor_, lowerDoor_, playerCard_};
    for (tessel::DisplayObject* o : layers) o->setLayerDrawnAhead(on);
    opponentCard_->readAhead(on);
    app_.activityIndicator.readAhead(on, kSearchingCaption);  // it plays when someone joins
}

// The completion goes into the shared state, replacing that of an earlier search, and is tied to
// owner. The search itself begins only when a category is picked, by which time the overlay may be
// gone, hence the weak pointer.
void RandomFindingAnimation::createRandomMatch(SearchCompletion completion, const tessel::Lifetime* owner) {
    // While the category is chosen, the doors and the card are drawn for the overlay's first frames.
    drawAhead(true);
    state().completion = std::move(completion);
    state().completionOwner = tessel::OwnerRef(owner);
    auto self = weak<RandomFindingAnimation>();
    CategorySelection::create(app_, {.callback = [self](const std::string& category) {
                                  if (auto overlay = self.lock()) overlay->startSearch(category);
                              }});
}

void RandomFindingAnimation::startSearch(const std::string& category) {
    auto& s = state();
    app_.engine.platform().analytics().logEvent("RANDOM");
    s.phase = RandomSearch::Phase::Searching;
    s.activeMatchId.reset();
    // Marks this search's request. If search 4 is given up and search 5 starts, the reply to 4
    // still carries 4, differs from st.generation and goes to dropLateJoinReply instead of ending
    // search 5.
    const auto generation = ++s.generation;
    startCountdown();
    s.waitingMatchId.reset();
    App& app = app_;
    cloud::joinRandomNewGame(app_.parse, category, [&app, generation](const Json& record) {
                                 auto& st = app.randomSearch;
                                 auto overlay = st.overlay.lock();
                                 // A reply is taken only by the search that sent it, while it is
                                 // still Searching and an overlay exists. The phase test catches a
                                 // reply to the same search after Cancel or the countdown has
                                 // ended it.
                                 if (generation != st.generation || st.phase != RandomSearch::Phase::Searching || !overlay) {
                                     dropLateJoinReply(app, record);
                                     return;
                                 }
                                 overlay->onJoinReply(record);
                             }, &s.life);
}

// Failure and a success without a match both end the search. A match with isWaiting true has no
// opponent yet, so only its id is kept and the countdown goes on, for endSearch to use at the last
// tick or on Cancel; otherwise the opponent is already there and the match starts.
void RandomFindingAnimation::onJoinReply(const Json& record) {
    auto& s = state();
    s.waitingMatchId.reset();
    if (!isSuccess(record)) {
        stopCountdown();
        s.phase = RandomSearch::Phase::Idle;
        hide();
        app_.utility.showOffLineAndReqTimeOut(record);
        return;
    }
    const Json& match = cloud::resultOf(record);
    if (!isMatch(match)) {
        // A success without a match: nothing to wait in; ends like an empty search.
        stopCountdown();
        endWithoutMatch(EndReason::Timeout);
        return;
    }
    if (match.value("isWaiting", false)) {
        s.waitingMatchId = match["objectId"].get<std::string>();
        return;
    }
    stopCountdown();
    updateOpponent(Json{{"result", match}});
}

void RandomFindingAnimation::startCountdown() {
    auto& s = state();
    stopCountdown();
    counter_ = kSearchSeconds;
    s.countdownRunning = true;
    // Made now and shown once the doors have closed, so they are drawn before that frame.
    auto& text = add<tessel::Text>(app_.engine.textMeasurer(), "00:" + twoDigits(counter_),
                                   tessel::TextStyle{.font = app_.FONT1, .fontSize = 24});
    text.setAnchor(0, 0.5);
    text.setPosition(10, app_._h);
    text.setColor(tessel::Color::white());
    text.name = "searchCountdown";
    countdownText_ = &text;
    auto self = weak<RandomFindingAnimation>();
    auto& button = app_.newButton.create(*this, NewButtonOptions{.id = "cancel", .label = "Cancel", .width = 140,
                                                                 .onRelease = [self](const ButtonEvent&) {
                                                                     if (auto o = self.lock()) {
                                                                         o->app_.SOUND.play("btnTap");
                                                                         // Stopped first, so no tick can start a second
                                                                         // ending, and because stopCountdown also stops the
                                                                         // activity indicator that endSearch may then show.
                                                                         o->stopCountdown();
                                                                         o->endSearch(EndReason::UserCancel,
                                                                                      o->state().waitingMatchId);
                                                                     }
                                                                     return true;
                                                                 }});
    button.setPosition(app_._w, app_._H - 40);
    cancelButton_ = &button;
    for (tessel::DisplayObject* o : std::initializer_list<tessel::DisplayObject*>{&text, &button}) {
        o->setVisible(false);
        o->setCachedAsLayer(true);
        o->setLayerDrawnAhead(true);
    }
    show([self] {
        auto overlay = self.lock();
        // A quick reply may have stopped the countdown while the doors were closing; the text and
        // button are then removed and their pointers null.
        if (!overlay || !overlay->state().countdownRunning) return;
        overlay->countdownText_->setVisible(true);
        overlay->cancelButton_->setVisible(true);
    });
    // Runs kSearchSeconds times, one second apart, matching counter_, so the last run brings it to
    // 0 and ends the search.
    countdownTimer_ = app_.engine.runtime().every(
        1000, kSearchSeconds, [this](const tessel::TimerEvent&) { tick(); }, &lifetime());
}

void RandomFindingAnimation::tick() {
    --counter_;
    if (countdownText_) countdownText_->setText("00:" + twoDigits(counter_));
    if (counter_ > 0) return;
    stopCountdown();
    endSearch(EndReason::Timeout, state().waitingMatchId);
}

// Can be called with no countdown running: the pointers are tested and then nulled, which also
// keeps tick and a second call off removed objects.
void RandomFindingAnimation::stopCountdown() {
    app_.activityIndicator.stop();
    if (countdownText_) countdownText_->removeSelf();
    if (cancelButton_) cancelButton_->removeSelf();
    countdownText_ = nullptr;
    cancelButton_ = nullptr;
    countdownTimer_.cancel();
    state().countdownRunning = false;
}

// Without an id, no join reply has named a waiting match yet, so the search just ends; moving the
// phase to Idle sends the late reply to dropLateJoinReply. With an id, matchOrDelete decides: a
// reply that holds a match means someone is in it. On UserCancel the player is then asked whether
// to play on; on Timeout or MatchJoined the match starts at once.
void RandomFindingAnimation::endSearch(EndReason reason, const std::optional<std::string>& matchId) {
    auto& s = state();
    if (!matchId) {
        endWithoutMatch(reason);
        return;
    }
    // Ending makes loadMatchAndGoNext refuse a push while this request is out, and activeMatchId
    // keeps dropLateJoinReply away from the match.
    s.phase = RandomSearch::Phase::Ending;
    s.activeMatchId = matchId;
    const bool isCancel = reason == EndReason::UserCancel;
    app_.activityIndicator.play({.enableText = true, .text = isCancel ? "Cancelling" : kSearchingCaption});
    App& app = app_;
    cloud::matchOrDelete(app_.parse, *matchId, isCancel, [&app, reason](const Json& record) {
                             app.activityIndicator.stop();
                             auto overlay = app.randomSearch.overlay.lock();
                             if (!overlay) {
                                 // The menu is gone; a joined match must not keep its opponent waiting.
                                 if (isSuccess(record) && isMatch(cloud::resultOf(record)))
                                     dropLateJoinReply(app, Json{{"response", {{"result", cloud::resultOf(record)}}}});
                                 app.randomSearch.phase = RandomSearch::Phase::Idle;
                                 return;
                             }
                             if (!isSuccess(record)) {
                                 overlay->fail(record);
                                 return;
                             }
                             const Json& match = cloud::resultOf(record);
                             if (!isMatch(match)) {
                                 overlay->endWithoutMatch(reason);
                             } else if (reason == EndReason::UserCancel) {
                                 overlay->askToPlayOn(match);
                             } else {
                                 overlay->updateOpponent(Json{{"result", match}});
                             }
                         }, &s.life);
}

// Timeout and cancel both tell the completion "cancel"; only the alert differs, as a player who
// cancelled needs no notice.
void RandomFindingAnimation::endWithoutMatch(EndReason reason) {
    auto& s = state();
    s.phase = RandomSearch::Phase::Idle;
    s.waitingMatchId.reset();
    s.activeMatchId.reset();
    hide();
    s.complete("cancel");
    if (reason != EndReason::UserCancel) app_.utility.showAlert("Wickora", kNoOpponent, {"OK"});
}

// getOpponentName takes player2's id, and its first value is used as the key of the opponent's
// record. The phase stays Ending while the alert is open, so a push cannot start the match behind
// it.
void RandomFindingAnimation::askToPlayOn(const Json& match) {
    const std::string opponentKey =
        app_.utility.getOpponentName(records::player(match, "player2").value("objectId", "")).first;
    const std::string who = records::displayName(records::player(match, opponentKey));
    auto self = weak<RandomFindingAnimation>();
    app_.utility.showAlert("Wickora", who + kPlayOnSuffix, {"Cancel", "Play"}, [self, match](const tessel::AlertEvent& e) {
        auto overlay = self.lock();
        if (!overlay) return;
        // Button indexes start at 1: "Cancel" is 1 and "Play" is 2.
        if (e.action == tessel::AlertEvent::Action::Clicked && e.index == 2) {
            overlay->updateOpponent(Json{{"result", match}});
            return;
        }
        // "Cancel", and also an alert closed without a button: the player asked to stop, so
        // leave the match rather than strand the overlay.
        overlay->leaveMatch(match["objectId"].get<std::string>());
    });
}

// Ends the match for this player with a score of "0". The overlay hides at once without waiting
// for the reply; activeMatchId is kept until then, and the completion hears "left" whether or not
// the request succeeded.
void RandomFindingAnimation::leaveMatch(const std::string& matchId) {
    auto& s = state();
    s.phase = RandomSearch::Phase::Idle;
    s.waitingMatchId.reset();
    app_.activityIndicator.play({.enableText = true, .text = "Leaving quiz"});
    App& app = app_;
    cloud::setMyScore(app_.parse, matchId, "0", [&app](const Json& record) {
                          app.activityIndicator.stop();
                          app.randomSearch.activeMatchId.reset();
                          app.randomSearch.complete("left");
                          if (!isSuccess(record)) app.utility.showOffLineAndReqTimeOut(record);
                      }, &s.life);
    hide();
}

void RandomFindingAnimation::fail(const Json& record) {
    auto& s = state();
    s.phase = RandomSearch::Phase::Idle;
    s.activeMatchId.reset();
    hide();
    app_.utility.showOffLineAndReqTimeOut(record);
}

// Returns whether the push was taken. With an id, endSearch moves the phase to Ending, so a
// repeated push returns false. Without one, only the countdown stops and the phase stays
// Searching, so a later call with an id is still accepted.
bool RandomFindingAnimation::loadMatchAndGoNext(const std::optional<std::string>& matchId) {
    auto& s = state();
    // Only a search still waiting can be ended by a push; one already ending or found has its
    // match (a second matchOrDelete would start the quiz twice).
    if (s.phase != RandomSearch::Phase::Searching) return false;
    isFindingAnimPlaying = false;
    if (s.countdownRunning) stopCountdown();
    if (matchId) endSearch(EndReason::MatchJoined, matchId);
    return true;
}

void RandomFindingAnimation::updateOpponent(const Json& params) {
    auto& s = state();
    const Json match = params.value("result", Json::object());
    s.phase = RandomSearch::Phase::Found;
    s.activeMatchId = match.value("objectId", "");
    s.waitingMatchId.reset();
    opponentCard_->text().setVisible(true);
    opponentCard_->update(match);
    App& app = app_;
    // The counter's callback holds the app and its own copy of the match, not the overlay. The
    // params carry no "type", unlike those of practice::quizParams.
    auto& counter = add<Counter>(app_, CounterOptions{.onComplete = [&app, match] {
                                     app.engine.scenes().gotoScene(
                                         "QuestionScreen", tessel::SceneOptions{.effect = tessel::SceneEffect::Fade,
                                                                                .timeMs = kToQuizMs,
                                                                                .params = Json{{"result", match}}});
                                 }});
    counter.setPosition(app_._w, app_._h);
}

// Both doors move for kDoorMs with one easing, so the completion on the lower door stands for
// both. Tweens still running are cancelled first, or a hide in progress would pull the doors back
// out.
void RandomFindingAnimation::show(std::function<void()> onDone) {
    isFindingAnimPlaying = true;
    setVisible(true);
    cover_->setVisible(true);
    auto& transitions = app_.engine.transitions();
    transitions.cancel(*upperDoor_);
    transitions.cancel(*lowerDoor_);
    transitions.to(upperDoor_->shared<tessel::DisplayObject>(),
               tessel::TweenSpec{.timeMs = kDoorMs, .easing = tessel::easing::outCirc, .y = upperClosedY_});
    auto self = weak<RandomFindingAnimation>();
    transitions.to(lowerDoor_->shared<tessel::DisplayObject>(),
               tessel::TweenSpec{.timeMs = kDoorMs, .easing = tessel::easing::outCirc, .y = lowerClosedY_,
                                 .onComplete = [self, onDone = std::move(onDone)] {
                                     auto overlay = self.lock();
                                     if (!overlay) return;
                                     overlay->opponentCard_->text().setVisible(true);
                                     // An opponent found before the doors closed is shown already.
                                     if (overlay->state().phase != RandomSearch::Phase::Found) overlay->opponentCard_->start();
                                     overlay->playerCard_->setVisible(true);
                                     if (onDone) onDone();
                                 }});
}

void RandomFindingAnimation::hide(std::function<void()> onDone) {
    isFindingAnimPlaying = false;
    opponentCard_->stop();
    opponentCard_->text().setVisible(false);
    playerCard_->setVisible(false);
    cover_->setVisible(false);
    auto& transitions = app_.engine.transitions();
    transitions.cancel(*upperDoor_);
    transitions.cancel(*lowerDoor_);
    transitions.to(upperDoor_->shared<tessel::DisplayObject>(),
               tessel::TweenSpec{.timeMs = kDoorMs, .easing = tessel::easing::outCirc, .y = upperRestY_});
    auto self = weak<RandomFindingAnimation>();
    transitions.to(lowerDoor_->shared<tessel::DisplayObject>(),
               tessel::TweenSpec{.timeMs = kDoorMs, .easing = tessel::easing::outCirc, .y = lowerRestY_,
                                 .onComplete = [self, onDone = std::move(onDone)] {
                                     auto overlay = self.lock();
                                     if (!overlay) return;
                                     // A new search may have called show while the doors were
                                     // opening; its flag then keeps this older completion from
                                     // hiding the overlay.
                                     if (!overlay->isFindingAnimPlaying) {
                                         overlay->setVisible(false);
                                         overlay->drawAhead(false);  // their pictures go until the next search
                                     }
                                     if (onDone) onDone();
                                 }});
}

// Gives up a match that no current search wants. For a waiting match, matchOrDelete is asked
// first, and 0 is sent only if its reply holds a match; for one already joined, 0 is sent at once.
void dropLateJoinReply(App& app, const Json& record) {
    if (!isSuccess(record)) return;
    const Json& match = cloud::resultOf(record);
    if (!isMatch(match)) return;
    const std::string id = match["objectId"].get<std::string>();
    auto& s = app.randomSearch;
    if (s.activeMatchId && *s.activeMatchId == id) return;  // the match this player is ending or playing
    if (s.waitingMatchId && *s.waitingMatchId == id) return;
    if (match.value("isWaiting", false)) {
        // A match opened for a search the player left: delete it, or leave it if someone just joined.
        cloud::matchOrDelete(app.parse, id, true, [&app, id](const Json& reply) {
                                 if (isSuccess(reply) && isMatch(cloud::resultOf(reply)))
                                     cloud::setMyScore(app.parse, id, "0", [](const Json&) {});
                             }, &s.life);
        return;
    }
    // Joined someone's waiting match after leaving the search: end it with 0 so they get a result.
    cloud::setMyScore(app.parse, id, "0", [](const Json&) {});
}

}  // namespace wickora
