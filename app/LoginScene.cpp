#include "LoginScene.h"

#include "App.h"
#include "display/Shapes.h"
#include "display/Text.h"

namespace wickora {

void LoginScene::create(const tessel::SceneEvent&) {
    auto& background = view().add<tessel::Rect>(app_._W, app_._H);
    background.setPosition(app_._w, app_._h);
    background.setFill(tessel::Color::rgb255(16, 80, 48));
    auto& title = view().add<tessel::Text>(
        "Login", tessel::TextStyle{.font = app_.FONT2, .fontSize = 32, .align = tessel::TextAlign::Center});
    title.setPosition(app_._w, app_._h);
    title.setColor(tessel::Color::white());
}

}  // namespace wickora
