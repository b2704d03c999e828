/*
 * Fills a bare scene with a centred full-screen background and a navigation bar whose one button
 * returns to the menu.
 */
#include "PlaceholderScene.h"

#include "App.h"
#include "display/Image.h"

namespace wickora {

void PlaceholderScene::create(const tessel::SceneEvent&) {
    auto& background = view().add<tessel::Image>(app_.engine.directories(), "assets/images/bg.png",
                                                  tessel::BaseDir::Resource, app_._W, app_._H);
    background.setPosition(app_._w, app_._h);
    NavBarOptions bar;
    bar.title = title_;
    // The bar's option is the negative of the constructor's flag: logo true gives logoNotRequired
    // false.
    bar.logoNotRequired = !logo_;
    bar.button = NavBarButton{.id = buttonId_, .onRelease = [this](const ButtonEvent&) {
                                  app_.utility.gotoMenu();
                                  return true;
                              }};
    app_.navBarModule.create(view(), bar);
}

}  // namespace wickora
