// The push controller's handling of remote notifications: the drop rules, one row per push type
// and opening the match a push is about.
#include "utilities/NotificationsController.h"

#include "App.h"
#include "utilities/GamesScrollView.h"
#include "utilities/cloudFunctions.h"

namespace wickora {

namespace {

// Both suffixes begin with their own punctuation because they are joined straight onto the push's
// alert text.
constexpr const char* kPlayLaterSuffix = ". Do you want to play now or later?";
constexpr const char* kChallengeSuffix = ", do you want to play now or later?";
constexpr double kFadeMs = 150;

}  // namespace

// A true answer from a connected screen drops the push: nothing stores it for later.
bool NotificationsController::heldBack(const std::string& type) { return holdsPush.emit(type); }

// The badge is reset before any test, so a debug, empty or held-back push clears it too. The
// launch path counts on this when it passes a notice with no content.
void NotificationsController::notificationListener(const tessel::NotificationEvent& notice) {
    badgeReset();
    if (notice.debug) {
        app_.utility.showAlert("Wickora", std::string(kDebugText), {"OK"});
        return;
    }
    if (!notice.custom.is_object() || notice.custom.empty()) return;
    // A missing condition becomes an empty type, which actOn drops as unknown.
    const std::string type = notice.custom.value("condition", "");
    if (heldBack(type)) return;
    std::optional<std::string> matchId;
    // An id that is absent, not a string or empty ends up as nullopt, so the later steps need to
    // test only the optional.
    if (auto it = notice.custom.find("matchId"); it != notice.custom.end() && it->is_string() && !it->get<std::string>().empty())
        matchId = it->get<std::string>();
    actOn(type, notice, matchId);
}

// Routes one push by its type. MatchJoined is settled first, without an alert; the other known
// types end in an alert, and some of them also reload the games or fetch the match.
void NotificationsController::actOn(const std::string& type, const tessel::NotificationEvent& notice,
                                    const std::optional<std::string>& matchId) {
    if (type == "MatchJoined") {
        // Also while the busy indicator plays: the waiting search is what it waits for.
        if (!matchId) return;
        // No search took it (another screen, a launch from the push, a search already over):
        // the joined match is the player's turn in the games list, which shows it on a reload.
        if (!matchJoined.emit(matchId)) gamesChanged.emit();
        return;
    }
    // The last two branches of the chain below take whatever is left to be MatchCompleted, which
    // holds only because this list filters the rest. A new type needs an entry here and its own
    // branch before those two.
    const bool known = type == "Panding Game" || type == "friend" || type == "MatchRejected" || type == "MatchScore" ||
                       type == "ChallengeJoined" || type == "ChallengeCreated" || type == "MatchCompleted";
    // A push that arrives while the indicator plays is dropped, not queued, so no alert or scene
    // change cuts into a running request.
    if (!known || app_.activityIndicator.isPlaying) return;
    if (type == "Panding Game" || type == "friend") {
        app_.utility.showAlert("Wickora", notice.alert, {"OK"});
    } else if (type == "MatchRejected") {
        app_.utility.showAlert("Wickora", notice.alert, {"OK"});
        gamesChanged.emit();
    } else if (type == "MatchScore") {
        askToPlay(notice.alert + kPlayLaterSuffix, {"PLAY", "LATER"}, matchId, cloud::kGetMatch);
    } else if (type == "ChallengeJoined") {
        askToPlay(notice.alert + kPlayLaterSuffix, {"Play Now", "Play Later"}, matchId, cloud::kGetMatch);
    } else if (type == "ChallengeCreated") {
        // Playing now accepts the challenge.
        askToPlay(notice.alert + kChallengeSuffix, {"Play Now", "Play Later"}, matchId, cloud::kJoinChallengeMatch);
    } else if (app_.engine.scenes().currentSceneName() == "MatchScreen") {  // MatchCompleted
        app_.utility.showAlert("Wickora", notice.alert, {"OK"});
        // The fetch is not tied to the alert's OK button, as the alert gets no handler.
        showCompletedMatch(matchId);
    } else {
        app_.utility.showAlert("Wickora", notice.alert, {"OK"});
        gamesChanged.emit();
    }
}

// Button order matters: index 1 is the play button and index 2 the later button, counted from 1.
// The function name is kept as a bare pointer until the player answers, so it must outlive the
// alert, as a string constant does.
void NotificationsController::askToPlay(const std::string& message, std::vector<std::string> buttons,
                                        const std::optional<std::string>& matchId, const char* function) {
    app_.utility.showAlert("Wickora", message, std::move(buttons),
                           [this, matchId, function](const tessel::AlertEvent& e) {
                               if (e.action != tessel::AlertEvent::Action::Clicked) return;
                               // Without a match id the play button has no further effect.
                               // Choosing later reloads the games, so that the match can be found
                               // in the list.
                               if (e.index == 1 && matchId) openMatch(*matchId, function);
                               if (e.index == 2) gamesChanged.emit();
                           });
}

// Fetches the finished match and hands it out through matchCompleted instead of changing the
// scene, since the match screen is already showing when actOn calls this.
void NotificationsController::showCompletedMatch(const std::optional<std::string>& matchId) {
    if (!matchId) return;
    app_.activityIndicator.play();
    cloud::getMatch(app_.parse, *matchId, [this](const Json& record) {
        // The indicator stops before the reply is judged, so a failure does not leave it playing;
        // actOn would drop most pushes while it did.
        app_.activityIndicator.stop();
        if (!isSuccess(record)) return app_.utility.showOffLineAndReqTimeOut(record);
        matchCompleted.emit(singleMatch(cloud::resultOf(record)));
    });
}

// The function name decides what playing means: kGetMatch just loads the match, while
// kJoinChallengeMatch accepts the challenge first. Both replies are then handled alike.
void NotificationsController::openMatch(const std::string& matchId, const char* function) {
    app_.activityIndicator.play();
    app_.parse.run(function, Json{{"matchId", matchId}}, [this](const Json& record) {
        app_.activityIndicator.stop();
        if (!isSuccess(record)) return app_.utility.showOffLineAndReqTimeOut(record);
        Json match = singleMatch(cloud::resultOf(record));
        auto& scenes = app_.engine.scenes();
        const tessel::SceneOptions fade{.effect = tessel::SceneEffect::Fade, .timeMs = kFadeMs};
        // The scene is looked up when the reply arrives, not when the button was pressed, because
        // the player may have moved on in between.
        if (scenes.currentSceneName() == "MatchScreen") {
            // The match screen cannot enter itself: the relay scene re-enters it with the new match.
            app_.activityIndicator.play({.enableText = true, .text = "Preparing quiz"});
            auto options = fade;
            // sceneName tells the relay scene where to go next; result is the same entry that the
            // direct route below passes.
            options.params = Json{{"result", std::move(match)}, {"sceneName", "MatchScreen"}};
            scenes.gotoScene("dummyScene", options);
            return;
        }
        auto options = fade;
        options.params = Json{{"result", std::move(match)}};
        scenes.gotoScene("MatchScreen", options);
    });
}

}  // namespace wickora
