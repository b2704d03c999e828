/*
 * Shows the player's friends and lets a touched row either start a challenge or, in delete mode,
 * remove the friend. deleteMode_ is the shared switch: the row icons, the corner buttons and onRow
 * follow it. loadFriends fills the table, and updateEmptyState brings the empty message and "Add
 * friend" into line with it. A removal runs through askToRemove, removeFriend and dropRow, each
 * step starting only after the one before has succeeded. Trips to the search screen carry the back
 * target along, so it survives the return.
 */
#include "FriendListScene.h"

#include "App.h"
#include "display/Image.h"
#include "utilities/BusyReply.h"
#include "utilities/CategorySelection.h"
#include "utilities/Challenge.h"
#include "utilities/FriendRow.h"
#include "utilities/InformationText.h"
#include "utilities/cloudFunctions.h"
#include "widget/Button.h"

namespace wickora {

namespace {

constexpr double kFadeMs = 150;
constexpr double kCornerSide = 37;
constexpr double kCornerPressedAlpha = 0.7;
constexpr const char* kSearchScene = "AddNewFriendScene";

tessel::SceneOptions fade(Json params = Json::object()) {
    return tessel::SceneOptions{.effect = tessel::SceneEffect::Fade, .timeMs = kFadeMs, .params = std::move(params)};
}

}  // namespace

void FriendListScene::create(const tessel::SceneEvent& event) {
    app_.engine.platform().analytics().logEvent("FRIENDLIST");
    // Empty unless the screen before passed it on; backTarget looks at it only after a return from
    // the search screen.
    returnTo_ = event.params.value(kReturnTo, "");
    deleteMode_ = false;

    app_.utility.addBackground(view(), app_._W, app_._H);

    NavBarOptions barOptions;
    barOptions.title = "Friends";
    barOptions.logoNotRequired = true;
    barOptions.button = NavBarButton{.id = "back", .onRelease = [this](const ButtonEvent&) {
                                         app_.engine.scenes().gotoScene(backTarget(), fade());
                                         return true;
                                     }};
    auto& bar = app_.navBarModule.create(view(), barOptions);
    addCornerButtons(barOptions.height);
    addTable(bar.bottom());
    addStates();  // above the table, which would take the touches of "Add friend"
    loadFriends();
}

void FriendListScene::addStates() {
    InformationTextOptions emptyOptions;
    emptyOptions.heading = InformationTextPart{.text = kEmptyHeading};
    emptyOptions.message = InformationTextPart{.text = kEmptyMessage};
    empty_ = &view().add<InformationText>(app_, emptyOptions);
    InformationTextOptions failureOptions;
    failureOptions.message = InformationTextPart{.text = kLoadFailed};
    failure_ = &view().add<InformationText>(app_, failureOptions);

    addFriend_ = &app_.newButton.create(view(), NewButtonOptions{.id = "addFriend",
                                                                  .label = std::string("Add friend"),
                                                                  .onRelease = [this](const ButtonEvent&) {
                                                                      gotoSearch();
                                                                      return true;
                                                                  }});
    addFriend_->setPosition(app_._w, 0.6 * app_._H);
    // Hidden until a loaded list proves empty, so it does not show while friends load or after
    // loading has failed.
    addFriend_->setVisible(false);
}

void FriendListScene::addCornerButtons(double barHeight) {
    // Builds one corner button at the bar's mid-height. The view holds the button; the pointer
    // returned is for switching its visibility later.
    auto picture = [this, barHeight](const char* id, const char* file, double x, tessel::ButtonCallback onRelease) {
        auto& b = view().add<tessel::Button>(app_.engine.textMeasurer(), app_.engine.directories(),
                                             tessel::ButtonOptions{.id = id,
                                                                   .width = kCornerSide,
                                                                   .height = kCornerSide,
                                                                   .defaultFile = file,
                                                                   .overAlpha = kCornerPressedAlpha,
                                                                   .onRelease = std::move(onRelease)});
        b.setPosition(x, barHeight / 2);
        return &b;
    };
    // Leaves 4 between the button and the right edge: a width of 320 gives 320 - 18.5 - 4 = 297.5.
    // The search button then sits at 297.5 - 37 - 6 = 254.5, a gap of 6 to its left.
    const double toggleX = app_._W - kCornerSide / 2 - 4;
    auto toggle = [this](const tessel::ButtonEvent&) { toggleMode(); };
    // Edit and done lie on the same spot with the same handler, so just one of them may be
    // visible; setDeleteMode swaps them.
    modeToggle_ = picture("editFriends", "assets/images/EditScenes/edit_icon.png", toggleX, toggle);
    doneToggle_ = picture("doneEditing", "assets/images/EditScenes/done_btn.png", toggleX, toggle);
    doneToggle_->setVisible(false);
    searchButton_ = picture("searchFriends", "assets/images/EditScenes/add_Frnd_icon.png", toggleX - kCornerSide - 6,
                            [this](const tessel::ButtonEvent&) { gotoSearch(); });
}

void FriendListScene::addTable(double top) {
    list_ = &view().add<FriendTable>(
        app_, FriendTableOptions{.top = top,
                                 .icon = [this]() -> const FriendRowIcon& {
                                     // Reads the mode each time an icon is asked for, so a redraw
                                     // is enough to change the rows.
                                     return deleteMode_ ? friendIcons::remove : friendIcons::challenge;
                                 },
                                 .onPress = [this](const Json& user) { onRow(user); }});
}

void FriendListScene::loadFriends() {
    app_.activityIndicator.play({.enableText = true, .text = "Loading friends"});
    cloud::getMyFriends(app_.parse, busyReply(app_, lifetime(), [this](const Json& record) {
            const Json& list = cloud::resultOf(record);
            // A reply without an array counts as a failure too. The failure text appears alone,
            // because updateEmptyState is not reached and an unknown list is not presented as an
            // empty one.
            if (!isSuccess(record) || !list.is_array()) {
                failure_->show();
                return;
            }
            list_->show(list);
            updateEmptyState();
        }));
}

// Has to run after each change to the rows, since the message and the button do not watch the
// table themselves.
void FriendListScene::updateEmptyState() {
    const bool none = list_->users().empty();
    if (none) {
        empty_->show();
    } else {
        empty_->hide(0);
    }
    addFriend_->setVisible(none);
}

void FriendListScene::toggleMode() {
    app_.SOUND.play("btnTap");
    if (deleteMode_) {
        setDeleteMode(false);
    } else if (list_->users().empty()) {
        app_.utility.showAlert("Wickora", kListEmpty, {"OK"});
    } else {
        setDeleteMode(true);
    }
}

void FriendListScene::setDeleteMode(bool on) {
    deleteMode_ = on;
    // Searching is not offered while rows are being deleted; it comes back with the challenge
    // mode.
    searchButton_->setVisible(!on);
    modeToggle_->setVisible(!on);
    doneToggle_->setVisible(on);
    list_->redraw();  // every row draws its icon for the mode
}

void FriendListScene::onRow(const Json& user) {
    app_.SOUND.play("btnTap");
    if (deleteMode_) {
        askToRemove(user);
        return;
    }
    // Copied out of the row, because the callback runs after onRow has returned and its reference
    // to user may no longer hold.
    const std::string friendId = user.value("objectId", "");
    CategorySelection::create(app_, {.callback = [this, friendId](const std::string& category) {
                                  challengePlayer(app_, category, friendId, lifetime());
                              }});
}

void FriendListScene::askToRemove(const Json& user) {
    const std::string friendId = user.value("objectId", "");
    // The type is tested first, since value() would throw on a username that is present but not a
    // string, such as null. Such a name is shown as empty.
    const std::string username = user.contains("username") && user.at("username").is_string()
                                     ? user.at("username").get<std::string>()
                                     : "";
    app_.utility.showAlert(
        "Wickora", "Are you sure, you want to remove " + username + " from your friends?", {"No", "Yes"},
        [this, friendId](const tessel::AlertEvent& e) {
            // Button numbers start at 1, so in {"No", "Yes"} the 2 is "Yes"; another index leaves
            // the friend in place.
            if (e.index == 2) removeFriend(friendId);
        },
        &lifetime());
}

void FriendListScene::removeFriend(const std::string& friendId) {
    app_.activityIndicator.play({.enableText = true, .text = "Deleting friend"});
    cloud::deleteFriend(app_.parse, friendId, busyReply(app_, lifetime(), [this, friendId](const Json& record) {
            if (!isSuccess(record)) {
                app_.utility.showOffLineAndReqTimeOut(record);
                return;
            }
            app_.activityIndicator.play({.enableText = true, .text = "Updating list"});
            // A second request follows the deletion, and the row goes only when both have
            // succeeded. Its reply is checked for success alone; the row to drop is still found by
            // friendId.
            app_.parse.getMe(busyReply(app_, lifetime(), [this, friendId](const Json& me) {
                if (!isSuccess(me)) {
                    app_.utility.showOffLineAndReqTimeOut(me);
                    return;
                }
                dropRow(friendId);
            }));
        }));
}

void FriendListScene::dropRow(const std::string& friendId) {
    // With no row of that id the table is unchanged, so neither the empty state nor the mode needs
    // touching.
    if (!list_->remove(friendId)) return;
    updateEmptyState();
    // Removing the last friend ends delete mode, which brings back the search and edit buttons;
    // otherwise the screen would stay in a mode with nothing to delete.
    if (list_->users().empty()) setDeleteMode(false);
}

void FriendListScene::gotoSearch() {
    app_.SOUND.play("btnTap");
    // Passes on the target worked out now, because after the visit the previous scene will be the
    // search screen itself.
    app_.engine.scenes().gotoScene(kSearchScene, fade(Json{{kReturnTo, backTarget()}}));
}

// The screen before decides, and a visit to the search screen keeps what it decided.
std::string FriendListScene::backTarget() const {
    const std::string previous = app_.engine.scenes().previousSceneName();
    // Coming from NotificationScene, the search screen is handed that name and returns it, so the
    // second condition holds and back still leads there. Coming from the menu it is handed
    // "MenuScene", both conditions fail and back leads to the menu.
    const bool fromNotifications =
        previous == "NotificationScene" || (previous == kSearchScene && returnTo_ == "NotificationScene");
    return fromNotifications ? "NotificationScene" : "MenuScene";
}

const std::vector<Json>& FriendListScene::friends() const { return list_->users(); }
tessel::TableView* FriendListScene::table() const { return list_->table(); }

// Message and button must both show. The null check comes first, so a call before create gives
// false without touching addFriend_.
bool FriendListScene::showsEmptyState() const { return empty_ && empty_->alpha() > 0 && addFriend_->isVisible(); }
bool FriendListScene::showsLoadFailure() const { return failure_ && failure_->alpha() > 0; }

}  // namespace wickora
