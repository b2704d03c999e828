#include "utilities/NotificationsController.h"

#include "App.h"
#include "MatchScreen.h"
#include "MenuScene.h"
#include "utilities/RandomFindingAnimation.h"
#include "utilities/cloudFunctions.h"

namespace wickora {

NotificationsController::NotificationsController(App& app) : objectId(app.parse.getInstallationId()), app_(app) {
    app_.engine.platform().push().onNotification.connect(
        [this](const tessel::NotificationEvent& e) {
            if (e.type == tessel::NotificationEvent::Type::Remote) notificationListener(e);
        },
        &life_);
}

bool NotificationsController::heldBack(const std::string& type) const {
    auto& scenes = app_.engine.scenes();
    const std::string shown = scenes.currentSceneName();
    if (shown == "MenuScene") {
        auto overlay = app_.randomSearch.overlay.lock();
        return overlay && overlay->isFindingAnimPlaying && type != "MatchJoined";
    }
    if (shown == "MatchScreen") {
        auto* screen = dynamic_cast<MatchScreen*>(scenes.currentScene());
        return screen && screen->isCounter;
    }
    return shown == "QuestionScreen";
}

void NotificationsController::notificationListener(const tessel::NotificationEvent& event) {
    app_.engine.platform().push().setBadge(0);
    if (event.debug) {
        app_.utility.showAlert("Wickora", "It is code generated Notification", {"OK"});
        return;
    }
    if (!event.custom.is_object() || event.custom.empty()) return;
    const std::string type = event.custom.value("condition", "");
    if (heldBack(type)) return;
    std::optional<std::string> matchId;
    if (event.custom.contains("matchId") && event.custom["matchId"].is_string()) matchId = event.custom["matchId"].get<std::string>();
    if (type == "MatchJoined") {
        matchJoined(matchId);
    } else if (type == "MatchCompleted") {
        matchCompleted(event, matchId);
    }
}

void NotificationsController::matchJoined(const std::optional<std::string>& matchId) {
    if (!matchId) return;
    auto overlay = app_.randomSearch.overlay.lock();
    if (overlay && overlay->loadMatchAndGoNext(matchId)) return;
    // No search waits for it (another screen, or a search already ended): the joined match is
    // the player's turn in the games list, so refresh it where it shows.
    reloadMenu();
}

void NotificationsController::matchCompleted(const tessel::NotificationEvent& event, const std::optional<std::string>& matchId) {
    if (app_.activityIndicator.isPlaying) return;
    auto& scenes = app_.engine.scenes();
    if (scenes.currentSceneName() != "MatchScreen") {
        app_.utility.showAlert("Wickora", event.alert, {"OK"});
        reloadMenu();
        return;
    }
    app_.utility.showAlert("Wickora", event.alert, {"OK"});
    if (!matchId) return;
    app_.activityIndicator.play();
    cloud::getMatch(app_.parse, *matchId, [this](const Json& record) {
        app_.activityIndicator.stop();
        if (!isSuccess(record)) {
            app_.utility.showOffLineAndReqTimeOut(record);
            return;
        }
        Json match = cloud::resultOf(record);
        if (match.is_array() && match.size() == 1) match = match[0];
        auto& sm = app_.engine.scenes();
        if (sm.currentSceneName() != "MatchScreen") return;
        if (auto* screen = dynamic_cast<MatchScreen*>(sm.currentScene())) screen->updateScene(match);
    });
}

void NotificationsController::reloadMenu() {
    auto& scenes = app_.engine.scenes();
    if (scenes.currentSceneName() != "MenuScene") return;
    if (auto* menu = dynamic_cast<MenuScene*>(scenes.currentScene())) menu->getMyMatches();
}

}  // namespace wickora
