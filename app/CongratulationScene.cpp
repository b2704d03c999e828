/*
 * Lays out a static welcome screen from top to bottom, with the text and the button placed
 * relative to the cup, and leaves for the menu when the button is released.
 */
#include "CongratulationScene.h"

#include "App.h"
#include "display/Image.h"

namespace wickora {

void CongratulationScene::create(const tessel::SceneEvent&) {
    const auto& dirs = app_.engine.directories();
    auto& bg = view().add<tessel::Image>(dirs, "assets/images/Congratulation/Background.png", tessel::BaseDir::Resource,
                                         app_._W, app_._H);
    bg.setPosition(app_._w, app_._h);
    auto& banner = view().add<tessel::Image>(dirs, "assets/images/Congratulation/congratulation.png",
                                             tessel::BaseDir::Resource, 252, 56);
    // Placed by a share of the height, so it moves with the screen: a height of 480 puts it at 72.
    banner.setPosition(app_._w, app_._H * 0.15);
    auto& cup = view().add<tessel::Image>(dirs, "assets/images/Congratulation/cup.png", tessel::BaseDir::Resource, 293, 195);
    cup.setPosition(app_._w, app_._H * 0.5);
    auto& text = view().add<tessel::Text>(
        app_.engine.textMeasurer(), kWelcome,
        tessel::TextStyle{.font = app_.FONT1, .fontSize = 18, .wrapWidth = 293, .align = tessel::TextAlign::Center});
    text.setColor(tessel::Color::white());
    text.setPosition(app_._w, cup.y() + 20);
    NewButtonOptions next{.id = "next", .label = std::string("Next"), .width = 150, .height = 31};
    next.onRelease = [this](const ButtonEvent&) {
        app_.engine.scenes().gotoScene("MenuScene", tessel::SceneOptions{.effect = tessel::SceneEffect::Fade, .timeMs = 150});
        return true;
    };
    // Half the cup's height plus a gap of 30 below the cup's centre: with that centre at 240 the
    // button lies at 240 + 97.5 + 30 = 367.5. Dividing by 2.0 keeps the half that integer division
    // would drop.
    app_.newButton.create(view(), next).setPosition(app_._w, cup.y() + 195 / 2.0 + 30);
}

}  // namespace wickora
