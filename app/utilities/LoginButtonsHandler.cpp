/*
 * Builds the group of log-in buttons and takes a social log-in from the tap to the hand-over. A
 * release lands in onRelease, which either changes scene or starts Facebook or Twitter; after a
 * successful social log-in, askCountry, onCountry and onSocialReply follow in turn. The chosen
 * country waits in tempCountry until the reply arrives. Which network is in use is not stored here
 * but read from facebookHandler.isLogin, with Twitter as the other case.
 */
#include "utilities/LoginButtonsHandler.h"

#include "App.h"
#include "utilities/countryList.h"

namespace wickora {

namespace {

const tessel::Gradient kPressed{tessel::Color::rgb255(24, 24, 24), tessel::Color::rgb255(90, 90, 90),
                                tessel::GradientDirection::Up};

}  // namespace

std::vector<NewButtonOptions> defaultLoginButtons(std::optional<double> width) {
    NewButtonOptions facebook{.id = "siginFB", .label = "Sign In with Facebook", .width = width,
                              .fillDefault = tessel::Color::rgb255(69, 101, 167), .fillOver = kPressed};
    NewButtonOptions twitter{.id = "siginTW", .label = "Sign In with Twitter", .width = width,
                             .fillDefault = tessel::Color::rgb255(0, 172, 237), .fillOver = kPressed};
    // Only this button falls back to 180 when no width is given; the other two pass the absent
    // width on to the button module.
    NewButtonOptions signUp{.id = "signup", .label = "Sign Up", .width = width.value_or(180)};
    return {facebook, twitter, signUp};
}

tessel::Rect& addTapArea(App& app, tessel::Group& parent, const std::string& id, double width, double height,
                         ButtonCallback onRelease) {
    auto& area = parent.add<tessel::Rect>(width, height);
    area.id = id;
    area.setFill(tessel::Color::clear());  // drawn as nothing, yet found by the driver
    area.setHitTestable(true);
    // The touch listener shares ownership of the parts, so they last as long as it does. The parts
    // refer back to the area only weakly, which avoids an ownership cycle.
    auto parts = std::make_shared<HomeMadeButton>();
    parts->id = id;
    parts->object = area.weak();
    parts->onRelease = std::move(onRelease);
    area.addTouchListener([&utility = app.utility, parts](const tessel::TouchEvent& touch) {
        return utility.buttonTouchHandle(*parts, touch);
    });
    return area;
}

LoginButtonsHandler::LoginButtonsHandler(App& app)
    : app_(app), handOver_(app, HandOverOptions{.nextScene = "CongratulationScene", .defaultPhotoTag = 0}) {}

tessel::Group& LoginButtonsHandler::create(tessel::Group& parent, LoginButtonsOptions options) {
    auto& group = parent.add<tessel::Group>();
    group.id = options.id;
    group.setPosition(options.x, options.y);
    const double centre = app_._w;
    // The callback holds a plain pointer to this handler, so the handler must outlive every group
    // it creates.
    const auto release = [this](const ButtonEvent& e) { return onRelease(e); };
    for (std::size_t i = 0; i < options.buttons.size(); ++i) {
        NewButtonOptions button = options.buttons[i];
        button.onRelease = release;
        auto& made = app_.newButton.create(group, button);
        // Rows are 45 apart starting at 30: three buttons sit at 30, 75 and 120, and the text line
        // below follows at 3 * 45 + 25 = 160.
        made.setPosition(centre, 30 + static_cast<double>(i) * kButtonGap);
    }
    const double textY = static_cast<double>(options.buttons.size()) * kButtonGap + 25;
    auto& question = group.add<tessel::Text>("Already Signed Up?", tessel::TextStyle{.font = app_.FONT1, .fontSize = 14});
    // The question ends 2 left of the centre and the link starts 2 right of it, so the gap stays
    // at 4 whatever the text widths are.
    question.setAnchor(1, 0.5);
    question.setPosition(centre - 2, textY);
    question.setColor(tessel::Color::white());
    auto& link = group.add<tessel::Text>("Sign In", tessel::TextStyle{.font = app_.FONT1, .fontSize = 15});
    link.setAnchor(0, 0.5);
    link.setPosition(centre + 2, textY);
    link.setColor(tessel::Color::rgb255(59, 107, 180));
    // The link text has no listener of its own. This area over it takes the touch, and its id
    // selects the sign-in branch in onRelease.
    auto& area = addTapArea(app_, group, "signIn", 50, 28, release);
    area.setAnchor(0, 0.5);
    area.setPosition(centre, textY);
    return group;
}

bool LoginButtonsHandler::onRelease(const ButtonEvent& event) {
    app_.SOUND.play("btnTap");
    app_.utility.clearTutorial();
    // A missing target gives an empty id, which matches no branch below: the sound plays and the
    // tutorial is cleared, but nothing else happens.
    const std::string id = event.target ? event.target->id : "";
    auto& scenes = app_.engine.scenes();
    const tessel::SceneOptions fade{.effect = tessel::SceneEffect::Fade, .timeMs = 150};
    if (id == "signup") {
        if (scenes.hasScene("Signup")) {
            auto options = fade;
            options.params = {{"from", "Signup"}};
            scenes.gotoScene("Signup", options);
        }
    } else if (id == "siginFB") {
        // The country is asked for only from the log-in callback, so the list does not open before
        // the network has answered. The record passed here is not used.
        app_.utility.facebookHandler.loginWithFacebookOnParse({}, [this](const Json&) { askCountry(); });
    } else if (id == "siginTW") {
        app_.utility.twitterHandler.loginWithTwitterOnParse([this] { askCountry(); });
    } else if (id == "signIn") {
        scenes.gotoScene("SignIn", fade);
    }
    return true;
}

void LoginButtonsHandler::askCountry() {
    showCountryList(app_, CountryListOptions{
                              .onSelect = [this](const std::string& country) { onCountry(country); },
                              .onExit =
                                  [this] {
                                      // Leaving the list without a country undoes the log-in that
                                      // led to it. Facebook is tested first, and Twitter is
                                      // assumed otherwise, the same choice as in onCountry.
                                      if (app_.utility.facebookHandler.isLogin) {
                                          app_.utility.facebookHandler.logoutFacebook();
                                      } else {
                                          app_.utility.twitterHandler.logoutTwitter();
                                      }
                                  },
                          });
}

void LoginButtonsHandler::onCountry(const std::string& country) {
    // Stored before the request goes out, because onSocialReply reads it to complete the
    // hand-over.
    tempCountry = country;
    // Started before the log-in call, so that even an immediate reply finds the indicator running
    // and stops it.
    app_.activityIndicator.play({.enableText = true, .text = "Signing in"});
    const auto reply = [this](const Json& record) { onSocialReply(record); };
    if (app_.utility.facebookHandler.isLogin) {
        app_.utility.facebookHandler.loginToParse(country, reply);
    } else {
        // The two handlers take the country differently: Facebook as a plain string, Twitter as a
        // field of a JSON object.
        app_.utility.twitterHandler.loginToParse(Json{{"countryName", country}}, reply);
    }
}

void LoginButtonsHandler::onSocialReply(const Json& record) {
    // Stopped before the record is looked at, so the indicator goes away whatever the reply holds.
    app_.activityIndicator.stop();
    handOver_.complete(record, tempCountry);
}

}  // namespace wickora
