#pragma once
// The news screen: the navigation bar and, right under it, a web view on the news page of the
// build settings. The web view is native and lies above all drawing, so leaving removes it first.
#include <memory>

#include "scene/SceneManager.h"

namespace tessel {
class WebView;
}

namespace wickora {

class App;

class NewsScene final : public tessel::Scene {
public:
    explicit NewsScene(App& app) : app_(app) {}
    void create(const tessel::SceneEvent& event) override;
    void hide(const tessel::SceneEvent&) override { removeWebView(); }
    void destroy() override { removeWebView(); }

private:
    void removeWebView();

    App& app_;
    std::shared_ptr<tessel::WebView> webView_;
};

}  // namespace wickora
