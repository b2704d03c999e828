/*
 * Builds the list of received challenges and an empty-state block together, then shows one and
 * hides the other according to the notification count. Both are held here by weak pointers, so
 * code that uses them must cope with their being gone. The two buttons of the empty state share
 * one handler, which tells them apart by id and leads to the menu with a random search or to the
 * friend list.
 */
#include "NotificationScene.h"

#include "App.h"
#include "display/Image.h"
#include "utilities/GamesScrollView.h"
#include "utilities/InformationText.h"

namespace wickora {
namespace {

constexpr double kFadeMs = 150;
constexpr double kButtonGap = 30;    // from the text block to "Play"
constexpr double kButtonPitch = 45;  // from "Play" to "Challenge Friend"

}  // namespace

void NotificationScene::create(const tessel::SceneEvent&) {
    app_.utility.addBackground(view(), app_._W, app_._H);
    NavBarOptions barOptions;
    barOptions.title = "Notifications";
    barOptions.logoNotRequired = true;
    barOptions.button = NavBarButton{.id = "home", .onRelease = [this](const ButtonEvent&) {
                                         app_.utility.gotoMenu();
                                         return true;
                                     }};
    auto& bar = app_.navBarModule.create(view(), barOptions);

    addEmptyState();
    auto& list = app_.GamesScrollViewModule.create(
        view(), {.type = GamesListType::recieved, .top = bar.bottom(), .height = app_._H - bar.bottom()});
    list_ = list.weak<GamesListView>();

    // Decided once: rejecting the last challenge here leaves an empty list, not the invitation.
    const bool none = app_.GamesScrollViewModule.getNotificationCount() == 0;
    list.setVisible(!none);
    if (auto empty = empty_.lock()) empty->setVisible(none);
}

void NotificationScene::addEmptyState() {
    auto& group = view().add<tessel::Group>();
    InformationTextOptions options;
    options.heading = InformationTextPart{.text = kEmptyHeading};
    options.message = InformationTextPart{.text = kEmptyMessage};
    auto& info = group.add<InformationText>(app_, options);
    info.setY(-0.2 * app_._H);
    info.show();
    // Read after the block has been moved and shown, so the buttons follow its final place: a
    // lower edge at 250 puts "Play" at 280 and "Challenge Friend" at 325.
    const double below = info.contentBounds().yMax + kButtonGap;
    addButton(group, "play", "Play", below);
    addButton(group, "challengeFriend", "Challenge Friend", below + kButtonPitch);
    empty_ = group.weak<tessel::Group>();
}

void NotificationScene::addButton(tessel::Group& parent, const char* id, const char* label, double y) {
    auto& button = app_.newButton.create(parent, NewButtonOptions{.id = id, .label = std::string(label),
                                                                  .onRelease = [this](const ButtonEvent& e) {
                                                                      if (e.target) onButton(e.target->id);
                                                                      return true;
                                                                  }});
    button.setPosition(app_._w, y);
}

// Plays the sound before the guest check, so guests hear it too. The ids must match those given in
// addEmptyState; an unknown one leads nowhere.
void NotificationScene::onButton(const std::string& id) {
    app_.SOUND.play("btnTap");
    if (app_.parse.isGuestUserAlert()) return;  // a guest is sent to sign in
    const tessel::SceneOptions fade{.effect = tessel::SceneEffect::Fade, .timeMs = kFadeMs};
    if (id == "play") {
        // Copied so the menu gets its random flag while the shared fade stays without parameters.
        auto options = fade;
        options.params = Json{{"random", true}};
        app_.engine.scenes().gotoScene("MenuScene", options);
    } else if (id == "challengeFriend") {
        app_.engine.scenes().gotoScene("FriendListScene", fade);
    }
}

// False both while the list is shown and once the block no longer exists.
bool NotificationScene::showsEmptyState() const {
    auto empty = empty_.lock();
    return empty && empty->isVisible();
}

}  // namespace wickora
