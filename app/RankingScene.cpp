/*
 * Builds the ranking screen and turns tab presses into page requests to the list. create lays out
 * the bar, a dark band, the tabs and the list, and keeps pointers to the last two, which live in
 * the view. It asks for no board itself; from here only a tab press does, through showBoard.
 */
#include "RankingScene.h"

#include "App.h"
#include "display/Image.h"
#include "utilities/ListModule.h"

namespace wickora {

namespace {
constexpr double kTabTop = 38;
}

void RankingScene::create(const tessel::SceneEvent&) {
    app_.engine.platform().analytics().logEvent("RANKING");
    app_.utility.addBackground(view(), app_._W, app_._H);

    NavBarOptions bar;
    bar.title = "Ranking";
    bar.button = NavBarButton{.id = "home", .onRelease = [this](const ButtonEvent&) {
                                  app_.utility.gotoMenu();
                                  return true;
                              }};
    app_.navBarModule.create(view(), bar);

    // Takes the same place as the tab bar, 38 down and 33 high, so it ends at 71; it is added
    // first to lie beneath the tabs.
    auto& band = view().add<tessel::Rect>(app_._W, kTabHeight);
    band.setAnchor(0, 0);
    band.setPosition(0, kTabTop);
    band.setFill(tessel::Color::black(0.5));
    band.setAlpha(0.6);

    const tessel::TextStyle label{.font = app_.FONT1, .fontSize = 15, .align = tessel::TextAlign::Center};
    tessel::TabBarOptions tabs{
        .left = 0,
        .top = kTabTop,
        .width = app_._W,
        .height = kTabHeight,
        .background = tessel::ImagePaint{"assets/images/RankingScene/tabbar.png"},
        .selectedFill = tessel::ImagePaint{"assets/images/RankingScene/tabBar_tabSelected.png"},
        .labelStyle = label,
        .labelColor = tessel::Color::white(),
        .labelSelectedColor = tessel::Color::white(),
        .buttons = {{.id = "Global", .label = "Countries", .selected = true,
                     .onPress = [this](const tessel::TabBarEvent&) { showBoard(ListModule::kCountryBoard); }},
                    {.id = "Personal", .label = "Personal",
                     .onPress = [this](const tessel::TabBarEvent&) { showBoard(ListModule::kPlayerBoard); }}},
        .onPress = {},
    };
    // The tab handlers use list_ unchecked, so none may run before the list is made below.
    tabs_ = &view().add<tessel::TabBar>(app_.engine.textMeasurer(), app_.engine.directories(), std::move(tabs));

    // With a bar height of 35 the list's top is 2 * 35 + 2 = 72, just under the band.
    list_ = &view().add<ListModule>(app_, ListModuleOptions{.w = app_._W, .top = 2 * bar.height + 2});
}

void RankingScene::showBoard(const char* board) {
    app_.SOUND.play("btnTap");
    list_->getDataFromParse(ListModule::kPageSize, board, true);
}

}  // namespace wickora
