/*
 * Builds the sign-in screen in one pass, from back to front: background, pale veil, logo, four
 * centred lines of text, navigation bar and the log-in buttons. The scene keeps no pointer to what
 * it adds; the bar's home button leads to the menu, and the log-in buttons are left to
 * loginButtonsHandler. The text has to end above kButtonsY, where those buttons are placed.
 */
#include "LoginScene.h"

#include "App.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "display/Text.h"

namespace wickora {

void LoginScene::create(const tessel::SceneEvent&) {
    // The social ways in end in the same hand-over as SignIn: a simulator registers its test token.
    if (app_.device.isSimulator && !app_.settings.simulatorPushToken.empty() && !app_.notification.objectId)
        app_.notification.remoteRegistration();
    auto& dirs = app_.engine.directories();
    app_.utility.addBackground(view(), app_._W, app_._H);
    auto& veil = view().add<tessel::Rect>(app_._W, app_._H);
    veil.setPosition(app_._w, app_._h);
    veil.setFill(tessel::Color::white(0.2));
    auto& logo = view().add<tessel::Image>(dirs, "assets/images/splash_logo.png", tessel::BaseDir::Resource, 215, 157);
    // The position is the picture's centre: 45 + 78.5 = 123.5, so the logo reaches from 45 down to
    // 202.
    logo.setPosition(app_._w, 37 + 8 + 157 / 2.0);

    struct Line {
        const char* text;
        const std::string& font;
        double size;
    };
    const Line lines[] = {{"You are just one step away to participate in", app_.FONT1, 14},
                          {"Wickora World Cup.", app_.FONT2, 14},
                          {"Get Signed In", app_.FONT1, 18},
                          {"to boost your country's ranking.", app_.FONT1, 14}};
    // Starts 14 below the logo, at 216. Each line moves on by its font size plus 6, which gives
    // 216, 236, 256 and 280 and leaves 20 to kButtonsY.
    double y = 37 + 8 + 157 + 14;
    for (const auto& line : lines) {
        auto& text = view().add<tessel::Text>(app_.engine.textMeasurer(), 
            line.text, tessel::TextStyle{.font = line.font, .fontSize = line.size, .align = tessel::TextAlign::Center});
        text.setPosition(app_._w, y);
        text.setColor(tessel::Color::white());
        y += line.size + 6;
    }

    NavBarOptions bar;
    bar.title = "Sign In";
    bar.logoNotRequired = true;
    bar.button = NavBarButton{.id = "home", .onRelease = [this](const ButtonEvent&) {
                                  app_.utility.gotoMenu();
                                  return true;
                              }};
    app_.navBarModule.create(view(), bar);

    app_.loginButtonsHandler.create(view(), LoginButtonsOptions{.y = kButtonsY});
}

}  // namespace wickora
