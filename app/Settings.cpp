/*
 * Lays out the settings screen in boxes placed by fractions of the screen height, and answers its
 * buttons. create draws the sound row, then two titled boxes; addBox returns where a title ends,
 * and addButton stacks the buttons from there. Each of these buttons is known by its id, which
 * press turns into the rating prompt or into addresses from settingsButtonTargets. A new button
 * therefore needs both its addButton call and a target for its id.
 */
#include "Settings.h"

#include "App.h"
#include "display/Image.h"
#include "utilities/OnOffButton.h"
#include "utilities/RatePrompt.h"
#include "utilities/TransparentButton.h"

namespace wickora {

namespace {
constexpr double kButtonHeight = 32;
using tessel::Color;
}  // namespace

// An unknown id gets an empty list, just as "rateUs" does, so press opens nothing for it.
std::vector<std::string> settingsButtonTargets(const Settings& s, const std::string& id) {
    if (id == "contactUs") return {"mailto:" + s.contactEmail};
    if (id == "likeFb") return {s.facebookPageMobileUrl, s.facebookPageUrl};
    if (id == "followTw") return {s.twitterPageUrl};
    if (id == "joinGoogle") return {s.googlePageUrl};
    return {};
}

void SettingsScreen::create(const tessel::SceneEvent&) {
    app_.utility.addBackground(view(), app_._W, 570);
    NavBarOptions bar;
    bar.title = "Settings";
    bar.logoNotRequired = true;
    bar.button = NavBarButton{.id = "back", .onRelease = [this](const ButtonEvent&) {
                                  app_.utility.gotoMenu();
                                  return true;
                              }};
    app_.navBarModule.create(view(), bar);

    const double boxWidth = app_._W - 15;
    TransparentButtonOptions soundOptions{.width = boxWidth, .height = 33, .isButton = true};
    auto& soundRow = view().add<TransparentButton>(app_, soundOptions);
    const double soundY = 0.165 * app_._H;
    soundRow.setPosition(app_._w, soundY);
    auto& soundText = view().add<tessel::Text>(app_.engine.textMeasurer(), "Sound", tessel::TextStyle{.font = app_.FONT1, .fontSize = 14});
    soundText.setColor(Color::white());
    // Left edge of the centred box: 305 wide around x = 160 on a 320-wide screen starts at 7.5,
    // and the switch below then sits at 7.5 + 305 - 52 = 260.5.
    const double boxLeft = app_._w - boxWidth / 2;
    soundText.setPosition(boxLeft + soundText.width(), soundY);
    auto& soundSwitch = view().add<OnOffButton>(app_, OnOffButtonOptions{.onImageFile = "assets/images/setting/btn_on.png",
                                                                         .offImageFile = "assets/images/setting/btn_off.png",
                                                                         .width = 52,
                                                                         .height = 22});
    soundSwitch.id = "sound";
    soundSwitch.setPosition(boxLeft + boxWidth - 52, soundY);

    const Color pink = Color::rgb255(237, 65, 37), orange = Color::rgb255(236, 113, 40);
    // The first button's y is the title's bottom plus 0.88 * 32 = 28.16; each further one is 1.45
    // * 32 = 46.4 lower. The box height has to leave room for them: 130 for two buttons, 180 for
    // three.
    double y = addBox(130, 0.375 * app_._H, "Give us your feedback") + 0.88 * kButtonHeight;
    addButton("rateUs", "Rate Us", y, pink, orange);
    addButton("contactUs", "Contact Us", y + 1.45 * kButtonHeight, pink, orange);

    y = addBox(180, 0.725 * app_._H, "Get in touch") + 0.88 * kButtonHeight;
    addButton("likeFb", "Like us on Facebook", y, Color::rgb255(69, 101, 167), Color::rgb255(90, 110, 150));
    addButton("followTw", "Follow us on Twitter", y + 1.45 * kButtonHeight, Color::rgb255(0, 172, 237),
              Color::rgb255(0, 190, 220));
    addButton("joinGoogle", "Join us on Google", y + 2 * 1.45 * kButtonHeight, Color::rgb255(129, 66, 15),
              Color::rgb255(130, 71, 32));
}

// The top is centreY - height / 2: for a height of 130 on a 480-high screen, 0.375 * 480 - 65 =
// 115. The title is anchored by its top middle, so adding its height gives its bottom edge.
double SettingsScreen::addBox(double height, double centreY, const std::string& title) {
    auto& box = view().add<TransparentButton>(app_, TransparentButtonOptions{.width = app_._W - 15, .height = height,
                                                                             .isButton = true});
    box.setPosition(app_._w, centreY);
    auto& text = view().add<tessel::Text>(app_.engine.textMeasurer(), title, tessel::TextStyle{.font = app_.FONT1, .fontSize = 18});
    text.setColor(Color::white());
    text.setAnchor(0.5, 0);
    const double top = centreY - height / 2;
    text.setPosition(app_._w, top);
    return top + text.height();
}

void SettingsScreen::addButton(const std::string& id, const std::string& label, double y, Color bottom, Color top) {
    NewButtonOptions options;
    options.id = id;
    options.label = label;
    options.fillDefault = tessel::Gradient{bottom, top, tessel::GradientDirection::Up};
    options.fillOver = tessel::Gradient{Color::rgb255(24, 24, 24), Color::rgb255(90, 90, 90), tessel::GradientDirection::Up};
    options.onRelease = [this](const ButtonEvent& e) {
        // The id is read from the pressed button, so options.id must match a case in press or
        // settingsButtonTargets.
        press(e.target->id);
        return true;
    };
    auto& button = app_.newButton.create(view(), options);
    button.setPosition(app_._w - 1, y);
}

void SettingsScreen::press(const std::string& id) {
    app_.SOUND.play("btnTap");
    // "rateUs" has to leave before the loop, which would find no address for it.
    if (id == "rateUs") {
        rate(app_);
        return;
    }
    // Only the Facebook page has a second address; a failure shows nothing.
    for (const auto& url : settingsButtonTargets(app_.settings, id))
        if (app_.engine.platform().nativeUI().openUrl(url)) return;
}

}  // namespace wickora
