#include "AddNewFriendScene.h"

#include <algorithm>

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
    backParams_ = Json{{FriendListScene::kReturnTo, event.params.value(FriendListScene::kReturnTo, "")}};
    results_.clear();
    searching_ = false;
    waiting_.reset();

    auto& background = view().add<tessel::Image>(app_.engine.directories(), "assets/images/bg.png",
                                                  tessel::BaseDir::Resource, app_._W, app_._H);
    background.setPosition(app_._w, app_._h);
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
        if (e.phase == tessel::TextInputEvent::Phase::Submitted) submit(e.text);
    });
}

void AddNewFriendScene::addTable(double top) {
    tessel::TableViewOptions options;
    options.left = 0;
    options.top = top;
    options.width = app_._W;
    options.height = app_._H - top;
    options.hideBackground = true;
    options.noLines = true;
    options.onRowRender = [this](const tessel::TableRowRenderEvent& e) {
        const auto i = static_cast<std::size_t>(e.index);
        if (i < results_.size()) drawFriendRow(app_, e.row, e.width, results_[i], friendIcons::add);
    };
    options.onRowTouch = [this](const tessel::TableRowTouchEvent& e) {
        using Phase = tessel::TableRowTouchEvent::Phase;
        if ((e.phase != Phase::Release && e.phase != Phase::Tap) || e.index < 0) return;
        const auto i = static_cast<std::size_t>(e.index);
        if (i >= results_.size()) return;
        app_.SOUND.play("btnTap");
        addFriend(results_[i].value("objectId", ""));
    };
    table_ = &view().add<tessel::TableView>(app_.engine.runtime(), options);
}

void AddNewFriendScene::submit(const std::string& text) {
    app_.engine.platform().nativeUI().setKeyboardFocus(nullptr);
    clearResults();
    ++latest_;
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
    cloud::searchUser(app_.parse, text, busyReply(app_, lifetime(), [this, asked = latest_](const Json& record) {
                          searching_ = false;
                          if (waiting_) {
                              const std::string next = *waiting_;
                              waiting_.reset();
                              send(next);
                              return;
                          }
                          if (asked != latest_) return;  // a newer submit cleared the list meanwhile
                          const Json& list = cloud::resultOf(record);
                          if (!isSuccess(record) || !list.is_array()) {
                              app_.utility.showOffLineAndReqTimeOut(record);
                              return;
                          }
                          showResults(list);
                      }));
}

void AddNewFriendScene::showResults(const Json& list) {
    for (const auto& user : list)
        if (user.is_object() && user.contains("objectId")) results_.push_back(user);
    for (std::size_t i = 0; i < results_.size(); ++i)
        table_->insertRow({.height = kFriendRowHeight,
                           .rowColorDefault = tessel::Color::clear(),
                           .rowColorOver = tessel::Color::clear(),
                           .lineColor = tessel::Color::clear()});
    table_->layoutNow();
    if (results_.empty()) {
        noResults_->show();
    } else {
        noResults_->hide(0);
    }
}

void AddNewFriendScene::clearResults() {
    results_.clear();
    table_->deleteAllRows();
    table_->layoutNow();
    noResults_->hide(0);
}

void AddNewFriendScene::addFriend(const std::string& userId) {
    app_.activityIndicator.play({.enableText = true, .text = "Adding a friend"});
    cloud::addFriend(app_.parse, userId, busyReply(app_, lifetime(), [this, userId](const Json& record) {
                         if (!isSuccess(record)) {
                             app_.utility.showOffLineAndReqTimeOut(record);
                             return;
                         }
                         table_->scrollToY(table_->contentOffset(), 0);  // stops a flick in progress
                         auto it = std::find_if(results_.begin(), results_.end(),
                                                [&](const Json& u) { return u.value("objectId", "") == userId; });
                         if (it == results_.end()) return;
                         const int index = static_cast<int>(it - results_.begin());
                         results_.erase(it);
                         table_->deleteRow(index);
                         table_->reloadData();
                         table_->layoutNow();
                     }));
}

void AddNewFriendScene::hide(const tessel::SceneEvent& event) {
    if (event.phase != tessel::SceneEvent::Phase::Will) return;
    if (field_) field_->remove();
    field_.reset();
}

bool AddNewFriendScene::showsNoResults() const { return noResults_ && noResults_->alpha() > 0; }

}  // namespace wickora
