/*
 * Lets the player search for users by text and add one as a friend. create builds the bar, the
 * search strip with its native field and the result table. The field hands a submitted text to
 * submit, which empties the list and then sends the text or parks it in waiting_. The reply
 * handler in send closes the loop: it sends a parked text, drops a stale reply, reports a failure
 * or fills the table. A touched row goes through addFriend and leaves the table once the server
 * reports success.
 */
#include "AddNewFriendScene.h"

#include "App.h"
#include "FriendListScene.h"
#include "display/Image.h"
#include "utilities/BusyReply.h"
#include "utilities/FriendRow.h"
#include "utilities/InformationText.h"
#include "utilities/TransparentButton.h"
#include "utilities/cloudFunctions.h"
#include "widget/TableView.h"

namespace wickora {

void AddNewFriendScene::create(const tessel::SceneEvent& event) {
    // Kept only to be handed back to FriendListScene by the back button, so that screen still
    // knows where its own back button leads. A missing key becomes an empty string.
    backParams_ = Json{{FriendListScene::kReturnTo, event.params.value(FriendListScene::kReturnTo, "")}};
    searching_ = false;
    waiting_.reset();

    app_.utility.addBackground(view(), app_._W, app_._H);
    InformationTextOptions noResults;
    noResults.message = InformationTextPart{.text = kNoResults};
    noResults_ = &view().add<InformationText>(app_, noResults);

    NavBarOptions barOptions;
    barOptions.title = "Friends";
    barOptions.button = NavBarButton{.id = "back", .onRelease = [this](const ButtonEvent&) {
                                         app_.engine.scenes().gotoScene(
                                             "FriendListScene", tessel::SceneOptions{.effect = tessel::SceneEffect::Fade,
                                                                                     .timeMs = 150,
                                                                                     .params = backParams_});
                                         return true;
                                     }};
    auto& bar = app_.navBarModule.create(view(), barOptions);
    addSearchStrip(bar.bottom());
    addTable(bar.bottom() + kStripHeight);
}

void AddNewFriendScene::addSearchStrip(double top) {
    // The centre line shared by the strip, the search picture and the field: a top of 50 gives 50
    // + 33 / 2 = 66.5.
    const double midY = top + kStripHeight / 2;
    auto& strip = view().add<TransparentButton>(
        app_, TransparentButtonOptions{.height = kStripHeight,
                                       .gradient = tessel::Gradient{tessel::Color::white(0.2), tessel::Color::white(0.2),
                                                                    tessel::GradientDirection::Up}});
    strip.setPosition(app_._w, midY);
    auto& bar = view().add<tessel::Image>(app_.engine.directories(), "assets/images/countryList/search_bar.png",
                                          tessel::BaseDir::Resource, 315, 25);
    bar.setPosition(app_._w, midY);

    const double height = app_.utility.textFieldHeightMargine(22, std::nullopt);
    field_ = app_.engine.platform().nativeUI().createTextField(app_._w + 10, midY, 280, height);
    field_->id = "searchFriend";
    field_->setPlaceholder("Search new friends");
    field_->setBackgroundVisible(false);
    field_->setTextColor(tessel::Color::white());
    field_->setFont(app_.FONT1, 14);
    field_->setListener([this](const tessel::TextInputEvent& e) {
        // Other phases of the input are ignored, so typing alone starts no search.
        if (e.phase == tessel::TextInputEvent::Phase::Submitted) submit(e.text);
    });
}

void AddNewFriendScene::addTable(double top) {
    list_ = &view().add<FriendTable>(
        app_, FriendTableOptions{.top = top,
                                 .icon = []() -> const FriendRowIcon& { return friendIcons::add; },
                                 .onPress = [this](const Json& user) {
                                     app_.SOUND.play("btnTap");
                                     addFriend(user.value("objectId", ""));
                                 }});
}

void AddNewFriendScene::submit(const std::string& text) {
    app_.engine.platform().nativeUI().setKeyboardFocus(nullptr);
    clearResults();
    // Raised before the empty check, so an empty submit also outdates the search in flight. If
    // search 1 is running and an empty text makes latest_ 2, the reply to 1 finds asked 1 against
    // 2 and leaves the list empty.
    ++latest_;
    // Cleared here for the empty text too; otherwise a text parked earlier would still be sent
    // after the player had emptied the field.
    waiting_.reset();
    if (text.empty()) {
        noResults_->show();
        return;
    }
    if (searching_) {
        waiting_ = text;  // sent when the search in flight answers
        return;
    }
    send(text);
}

void AddNewFriendScene::send(const std::string& text) {
    searching_ = true;
    app_.activityIndicator.play({.enableText = true, .text = "Searching users"});
    // asked takes the value of latest_ at sending time. A parked text is sent with the current
    // number, so its own reply passes the check unless another submit follows.
    cloud::searchUser(app_.parse, text, busyReply(app_, lifetime(), [this, asked = latest_](const Json& record) {
                          searching_ = false;
                          // Looked at before success or failure: a parked text is sent even when
                          // the search before it failed, and that failure is not reported.
                          if (waiting_) {
                              // Copied out first, because the reset destroys the string that
                              // waiting_ holds.
                              const std::string next = *waiting_;
                              waiting_.reset();
                              send(next);
                              return;
                          }
                          if (asked != latest_) return;  // a newer submit cleared the list meanwhile
                          const Json& list = cloud::resultOf(record);
                          // A successful reply whose result is not an array is handled like a
                          // failed one, so showResults gets arrays only.
                          if (!isSuccess(record) || !list.is_array()) {
                              app_.utility.showOffLineAndReqTimeOut(record);
                              return;
                          }
                          showResults(list);
                      }));
}

void AddNewFriendScene::showResults(const Json& list) {
    list_->show(list);
    // Asks the table for the rows it holds instead of testing the list received, so the message
    // matches what is on screen.
    if (list_->users().empty()) {
        noResults_->show();
    } else {
        noResults_->hide(0);
    }
}

void AddNewFriendScene::clearResults() {
    list_->clear();
    noResults_->hide(0);
}

void AddNewFriendScene::addFriend(const std::string& userId) {
    app_.activityIndicator.play({.enableText = true, .text = "Adding a friend"});
    // The row stays until the server confirms; after a failure it is still there to be touched
    // again.
    cloud::addFriend(app_.parse, userId, busyReply(app_, lifetime(), [this, userId](const Json& record) {
                         if (!isSuccess(record)) {
                             app_.utility.showOffLineAndReqTimeOut(record);
                             return;
                         }
                         auto* table = list_->table();
                         table->scrollToY(table->contentOffset(), 0);  // stops a flick in progress
                         list_->remove(userId);
                     }));
}

void AddNewFriendScene::hide(const tessel::SceneEvent& event) {
    if (event.phase != tessel::SceneEvent::Phase::Will) return;
    // The field comes from nativeUI and is not added to view(), so the scene takes it away itself
    // as the hiding begins. The reset lets a second call find nothing to remove.
    if (field_) field_->remove();
    field_.reset();
}

const std::vector<Json>& AddNewFriendScene::results() const { return list_->users(); }
tessel::TableView* AddNewFriendScene::table() const { return list_->table(); }

// The pointer is null until create has run; after that the alpha tells whether the message can be
// seen.
bool AddNewFriendScene::showsNoResults() const { return noResults_ && noResults_->alpha() > 0; }

}  // namespace wickora
