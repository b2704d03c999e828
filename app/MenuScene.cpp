/*
 * Runs the main menu: a side panel at the back, the content that slides aside to reveal it, and a
 * search overlay on top. create builds these layers and connects the push handlers; show then
 * either starts a random search, reloads the player's games or, for a guest, brings up an
 * engagement message. Features that need an account go through forSignedIn. The overlay is held
 * only weakly, so code that uses it asks animator() each time and copes with null.
 */
#include "MenuScene.h"

#include "App.h"
#include "display/Image.h"
#include "utilities/PracticeLauncher.h"
#include "utilities/RandomFindingAnimation.h"
#include "utilities/RatePrompt.h"
#include "utilities/UserEngagements.h"
#include "utilities/cloudFunctions.h"
#include "utilities/menuLeftPanel.h"

namespace wickora {

namespace {

struct MenuButton {
    const char* id;
    const char* label;
};

// The ids are what onButton compares with, so a changed or added id needs its branch there; an
// unknown one only plays the tap sound. The order here is the order on the screen.
constexpr MenuButton kButtons[] = {
    {"practice", "Practice"},
    {"random", "Play"},
    {"friend", "Challenge a friend"},
    {"news", "News"},
};

constexpr double kButtonPitch = 50;
constexpr double kButtonsGap = 40;  // between the multiplier strip and the first button

// Side-panel rows that need an account, and the screen each row opens.
struct PanelTarget {
    const char* row;
    const char* scene;
    bool signedInOnly;
};

// The first value has to equal the id of the row in the side panel, as onPanelRow finds the target
// by it.
constexpr PanelTarget kPanelTargets[] = {
    {"ranking", "RankingScene", true},   {"history", "UserStatusScene", true}, {"store", "StoreScene", true},
    {"profile", "ProfileScene", true},   {"settings", "Settings", false},      {"moreApps", "moreAppScreen", false},
};

bool flag(const Json& params, const char* key) {
    auto it = params.find(key);
    return it != params.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

// isGuestUserAlert both asks and answers: when it returns true the feature is dropped. Otherwise
// the feature runs at once, inside this call, so it is not stored anywhere.
template <class Fn>
void MenuScene::forSignedIn(Fn feature) {
    if (app_.parse.isGuestUserAlert()) return;
    feature();
}

void MenuScene::create(const tessel::SceneEvent& event) {
    params_ = event.params.is_object() ? event.params : Json::object();
    panelOpen_ = false;

    // The stored stock starts only when none runs yet.
    app_.stackModule.startStackWithData(app_.parse.getUserMultiplier());

    buildContent();
    // Layers from the back: side panel, menu content, touch blocker, search overlay.
    blocker_ = std::make_shared<TouchBlocker>(view(), app_._W, app_._H, std::function<void()>{});
    animator_ = RandomFindingAnimation::create(app_, view()).weak<RandomFindingAnimation>();
    listenToPushes();
}

// No overlay counts as not searching, so pushes are not held back once it is gone.
bool MenuScene::isSearching() const {
    auto* overlay = animator();
    return overlay && overlay->isFindingAnimPlaying;
}

// While the menu is shown: a search holds every push back but the join it waits for, and
// whatever changed the player's games reloads them (not during a search).
void MenuScene::listenToPushes() {
    auto& push = app_.notification;
    push.holdsPush.connect([this](const std::string& type) { return isSearching() && type != "MatchJoined"; }, &lifetime());
    // The overlay's answer is handed back to the sender of the push; it is false when there is no
    // overlay to take the match.
    push.matchJoined.connect(
        [this](const std::optional<std::string>& matchId) { return removeTimerAndGotoMatchScene(matchId); }, &lifetime());
    push.gamesChanged.connect(
        [this] {
            if (!isSearching() && app_.parse.isUserLogin()) getMyMatches();
        },
        &lifetime());
}

// Works only once the scene has fully appeared. The "random" parameter comes from screens that
// send the player here to look for a new opponent, as the match screen does. The rating prompt is
// checked last and apart from the log-in state.
void MenuScene::show(const tessel::SceneEvent& event) {
    if (event.phase != tessel::SceneEvent::Phase::Did) return;
    if (app_.parse.isUserLogin()) {
        if (flag(params_, "random")) {
            // Covers the buttons during the delay, so that a tap cannot open another screen or a
            // second search just before this one starts. It is lifted first thing in the timer,
            // before the search begins.
            blocker_->enable();
            app_.engine.runtime().after(
                kRandomDelayMs,
                [this](const tessel::TimerEvent&) {
                    blocker_->disable();
                    if (auto* overlay = animator()) {
                        // Whatever ended the search, the list may have changed.
                        overlay->createRandomMatch(
                            [this](const std::string&) { getMyMatches(); }, &lifetime());
                    }
                },
                &lifetime());
        } else {
            getMyMatches();
        }
    } else {
        // A missing parameter becomes null, which is not equal to "splash", so it counts as coming
        // from elsewhere.
        const bool fromSplash = params_.value("credentialScreen", Json()) == "splash";
        UserEngagements::create(app_, fromSplash ? "after_splash_menu" : "after_other_menu");
    }
    if (flag(params_, "showRateUs")) rateWithPop(app_);
}

// The order of adding is the order of layers: the panel first, so the content hides it, and the
// cover last within the content, so it lies over the bar, the buttons and the games list. The
// cover is part of the content and slides along with it, which leaves the uncovered panel free to
// be touched.
void MenuScene::buildContent() {
    auto& panel = view().add<menuLeftPanel>(
        app_, MenuLeftPanelOptions{.width = kPanelWidth, .onComplete = [this](const ButtonEvent& e) {
                                       if (e.target) onPanelRow(e.target->id);
                                       return true;
                                   }});
    panel.setVisible(false);
    panel_ = &panel;

    auto& content = view().add<tessel::Group>();
    content.name = "menuContent";
    content_ = &content;

    // Stray touches between the buttons stop here rather than reaching the panel below.
    auto& swallow = content.add<tessel::Rect>(app_._W, app_._H);
    swallow.setPosition(app_._w, app_._h);
    swallow.setAlpha(0);
    app_.utility.makeItModal(swallow);

    app_.utility.addBackground(content, 360, 570);

    NavBarOptions bar;
    bar.isHome = true;
    bar.multiplier = static_cast<int>(app_.stackModule.currentMultilier);
    bar.multiplierListener = [this] {
        app_.SOUND.play("btnTap");
        forSignedIn([this] { gotoScene("StockScene"); });
    };
    bar.leftListener = [this](const std::string& action) {
        if (action == "signin") gotoScene("LoginScene");
    };
    bar.button = NavBarButton{.id = "menu", .onRelease = [this](const ButtonEvent&) {
                                  togglePanel();
                                  return true;
                              }};
    bar_ = &app_.navBarModule.create(content, bar);

    // Placed from the bar's lower edge, so the bar has to exist first. With that edge at 40 the
    // buttons are at 80, 130, 180 and 230.
    addButtons(content, bar_->bottom() + kButtonsGap);
    app_.GamesScrollViewModule.create(content);

    // Over the content while the panel is open: a tap closes the panel.
    auto& cover = content.add<tessel::Rect>(app_._W, app_._H);
    cover.name = "menuPanelCover";
    cover.setPosition(app_._w, app_._h);
    cover.setFill(tessel::Color{0.5, 0.5, 0.5, 1});
    cover.setAlpha(0);
    // While the panel is closed the listener returns false and touches go on to the buttons
    // beneath. While it is open each touch is taken here, and only its end closes the panel.
    cover.addTouchListener([this](const tessel::TouchEvent& e) {
        if (!panelOpen_) return false;
        if (e.phase == tessel::TouchPhase::Ended) togglePanel();
        return true;
    });
    cover.addTapListener([this](const tessel::TapEvent&) { return panelOpen_; });
    panelCover_ = &cover;
}

void MenuScene::addButtons(tessel::Group& content, double top) {
    double y = top;
    for (const auto& b : kButtons) {
        auto& button = app_.newButton.create(
            content, NewButtonOptions{.id = b.id, .label = std::string(b.label), .onRelease = [this](const ButtonEvent& e) {
                                          if (e.target) onButton(e.target->id);
                                          return true;
                                      }});
        button.setPosition(app_._w, y);
        y += kButtonPitch;
    }
}

void MenuScene::onButton(const std::string& id) {
    if (id == "practice") {
        startPracticeMode(app_);  // plays the tap itself
        return;
    }
    app_.SOUND.play("btnTap");
    if (id == "random") {
        forSignedIn([this] {
            if (auto* overlay = animator()) overlay->createRandomMatch();
        });
    } else if (id == "friend") {
        forSignedIn([this] { gotoScene("FriendListScene"); });
    } else if (id == "news") {
        app_.engine.platform().analytics().logEvent("NEWS");
        gotoScene("NewsScene");
    }
}

// An id without an entry in the table is ignored.
void MenuScene::onPanelRow(const std::string& id) {
    for (const auto& t : kPanelTargets) {
        if (id != t.row) continue;
        if (t.signedInOnly) {
            forSignedIn([this, scene = std::string(t.scene)] { gotoScene(scene); });
        } else {
            gotoScene(t.scene);
        }
        return;
    }
}

// Flips panelOpen_ first and then moves the content towards the new state, so a tap during a slide
// simply turns it round.
void MenuScene::togglePanel() {
    app_.SOUND.play("panelSwipeSound");
    auto& transitions = app_.engine.transitions();
    panelOpen_ = !panelOpen_;
    // Stops a slide still under way; otherwise the old and the new one would both move the
    // content.
    transitions.cancel(*content_);
    if (panelOpen_) {
        panel_->setVisible(true);
        panelCover_->setAlpha(0.2);
        panelCover_->setHitTestable(true);
        transitions.to(content_->shared(),
                   tessel::TweenSpec{.timeMs = kPanelSlideMs, .easing = tessel::easing::outExpo, .x = kPanelWidth});
        return;
    }
    panelCover_->setAlpha(0);
    panelCover_->setHitTestable(false);
    // The panel is hidden only after the closing slide, as it is still in view until then. If it
    // was opened again meanwhile, panelOpen_ is true and it stays visible; if it no longer exists,
    // nothing is done.
    std::weak_ptr<tessel::DisplayObject> panel = panel_->weak();
    transitions.to(content_->shared(), tessel::TweenSpec{.timeMs = kPanelSlideMs,
                                                     .easing = tessel::easing::outExpo,
                                                     .x = 0,
                                                     .onComplete = [this, panel] {
                                                         if (auto p = panel.lock(); p && !panelOpen_) p->setVisible(false);
                                                     }});
}

void MenuScene::gotoScene(const std::string& name, const Json& params) {
    if (!app_.engine.scenes().hasScene(name)) {
        // A screen of a later release: the menu stays usable.
        app_.engine.log("menu: no screen \"" + name + "\" in this build");
        return;
    }
    app_.engine.scenes().gotoScene(
        name, tessel::SceneOptions{.effect = tessel::SceneEffect::Fade, .timeMs = kFadeMs, .params = params});
}

// The reply captures the app and a weak bar instead of the scene, so it may arrive after the menu
// has gone. The indicator stops before the success check, so a failure does not leave it running;
// the games list then keeps what it had.
void MenuScene::getMyMatches() {
    app_.activityIndicator.play({.enableText = true, .text = "Loading"});
    // The list is the app's and is updated whenever the reply comes; the bar only while shown.
    cloud::getMyMatches(app_.parse, [&app = app_, bar = bar_->weak<NavBar>()](const Json& record) {
        app.activityIndicator.stop();
        if (!isSuccess(record)) {
            app.utility.showOffLineAndReqTimeOut(record);
            return;
        }
        app.GamesScrollViewModule.update(cloud::resultOf(record));
        if (auto shown = bar.lock()) shown->updateNotificationCount();
    });
}

bool MenuScene::removeTimerAndGotoMatchScene(const std::optional<std::string>& matchId) {
    auto* overlay = animator();
    return overlay && overlay->loadMatchAndGoNext(matchId);
}

// The result is a plain pointer that does not keep the overlay alive: use it straight away and do
// not store it.
RandomFindingAnimation* MenuScene::animator() const { return animator_.lock().get(); }

}  // namespace wickora
