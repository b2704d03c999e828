#include "NewsScene.h"

#include "App.h"
#include "display/Image.h"

namespace wickora {

void NewsScene::create(const tessel::SceneEvent&) {
    app_.utility.addBackground(view(), app_._W, 570);
    NavBarOptions bar;
    bar.title = "News";
    bar.logoNotRequired = true;
    bar.button = NavBarButton{.id = "back", .onRelease = [this](const ButtonEvent&) {
                                  removeWebView();
                                  app_.utility.gotoMenu();
                                  return true;
                              }};
    app_.navBarModule.create(view(), bar);

    removeWebView();
    // As tall as the content and starting under the bar, so its lower part lies below the screen.
    webView_ = app_.engine.platform().nativeUI().createWebView(app_._w, app_._h + bar.height, app_._W, app_._H);
    webView_->load(app_.settings.newsPageUrl);
}

void NewsScene::removeWebView() {
    if (webView_) webView_->remove();
    webView_.reset();
}

}  // namespace wickora
