/*
 * Shows a full-screen prompt that asks a guest to sign in. create replaces the open prompt, puts
 * the new one on the stage and lets build lay it out from the description that promptKind gives
 * for its id. Buttons and the cross end in close, which removes the prompt through the shared
 * tutorial list and may go on to the log-in scene. Logo, texts and sign-in block are placed
 * downwards from the top of the card, the buttons upwards from its bottom.
 */
#include "utilities/UserEngagements.h"

#include "App.h"
#include "utilities/LoginButtonsHandler.h"
#include "display/Image.h"
#include "utilities/WhiteBoxArea.h"

namespace wickora {

namespace {

using tessel::Color;
const Color kRed = Color::rgb255(237, 28, 36);
const Color kGreen = Color::rgb255(57, 181, 74);
const Color kBlue = Color::rgb255(10, 134, 255);
const Color kWhite = Color::white();

constexpr double kWrapWidth = 270, kFeaturesWidth = 290, kTextGap = 8;
constexpr double kLogoWidth = 215, kLogoHeight = 157, kLogoScale = 0.85;

}  // namespace

// Texts are listed from top to bottom. An id that is not known gives a prompt without texts or
// buttons.
PromptKind promptKind(const std::string& id) {
    const PromptText features{UserEngagements::kFeatures, kWhite, 14, "", true};
    if (id == "after_splash_menu")
        return {{{"Hi Guest,", kBlue, 18},
                 {"Welcome to Wickora world cup 2015. You can practice quiz and access news from ICC website.", kWhite},
                 {"Sign In to", kRed, 18},
                 features},
                {{"signIn", "Sign In", 120, -65, true}, {"guest", "Us as Guest", 120, 65, false}},
                false,
                false};
    if (id == "after_other_menu")
        return {{{"Ohh!", kRed, 18},
                 {"You are missing the oppurtunity to participate in Wickora World Cup.", kWhite},
                 {"Hurry Up!", kRed, 18},
                 {"Sign In and", kGreen, 18, "Hurry Up!"},
                 features},
                {{"signIn", "Sign In", 200, 0, true}},
                true,
                false};
    if (id == "below_average")
        return {{{"Ohh!", kRed, 18},
                 {"You scored below average, don't worry, it's just a practice.", kWhite},
                 {"Hurry Up!", kRed, 18},
                 {"Sign in to get daily updates of challenging questions and boost your knowledge.", kWhite}},
                {},
                true,
                true};
    if (id == "above_average")
        return {{{"Congratulations!", kGreen, 18},
                 {"You scored above average. Now you can challenge people from opponent country.", kWhite},
                 {"Hurry Up!", kRed, 18},
                 {"Sign in and boost your country's ranking.", kWhite}},
                {},
                true,
                true};
    return {{}, {}, true, false};
}

std::shared_ptr<UserEngagements> UserEngagements::create(App& app, const std::string& id) {
    app.utility.clearTutorial();  // one prompt at a time: a new one takes the open one's place
    auto prompt = std::make_shared<UserEngagements>(app, id);
    app.engine.stage().root().insert(prompt);
    prompt->build(promptKind(id));
    // Registered only now: clearTutorial above empties the list, and close relies on finding this
    // prompt in it.
    app.utility.addToTutorial(prompt);
    return prompt;
}

UserEngagements::UserEngagements(App& app, const std::string& kind) : app_(app) {
    name = "UserEngagements";
    id = kind;
}

void UserEngagements::build(const PromptKind& kind) {
    // Swallows every touch and tap on the screen below.
    TouchBlocker blocker(*this, app_._W, app_._H, {});
    blocker.enable();

    // On a screen 480 high with its middle at 240 the card is 456 high, so top is 12 and bottom
    // 468.
    const double cardHeight = 0.95 * app_._H;
    const double top = app_._h - cardHeight / 2, bottom = app_._h + cardHeight / 2;
    auto& card = add<WhiteBoxArea>(app_, WhiteBoxAreaOptions{.id = "promptCard", .height = cardHeight});
    card.setY(top);
    card.rect().rect().setFill(tessel::ImagePaint{"assets/images/bg.png"});

    auto& logo = add<tessel::Image>(app_.engine.directories(), "assets/images/splash_logo.png", tessel::BaseDir::Resource,
                                    kLogoWidth, kLogoHeight);
    logo.setScale(kLogoScale, kLogoScale);
    // Uses the scaled height, 157 * 0.85 = 133.45: the logo's centre lies 76.725 below the card's
    // top and its lower edge 143.45 below.
    const double logoY = top + 10 + kLogoHeight * kLogoScale / 2;
    logo.setPosition(app_._w, logoY);

    for (const auto& b : kind.buttons) {
        NewButtonOptions options;
        options.id = b.id;
        options.label = b.label;
        options.width = b.width;
        // toLogin is copied because b belongs to the description passed by create, which is gone
        // by the time a button is pressed.
        options.onRelease = [this, toLogin = b.toLogin](const ButtonEvent&) {
            close(toLogin);
            return true;
        };
        app_.newButton.create(*this, options).setPosition(app_._w + b.x, bottom - 40);
    }

    // y is the upper edge of the next text, matching the anchor (0.5, 0) set below; it moves on by
    // each text's measured height plus the gap.
    double y = logoY + kLogoHeight * kLogoScale / 2 + kTextGap;
    tessel::Text* previous = nullptr;
    for (const auto& t : kind.texts) {
        tessel::TextStyle style{.font = app_.FONT1, .fontSize = t.fontSize};
        // Short headings get no wrap width, so width() gives their own extent, which the pairing
        // below needs.
        const bool wraps = t.leftAligned || t.text.size() > 30;
        if (wraps) style.wrapWidth = t.leftAligned ? kFeaturesWidth : kWrapWidth;
        style.align = t.leftAligned ? tessel::TextAlign::Left : tessel::TextAlign::Center;
        auto& text = add<tessel::Text>(t.text, style);
        text.setColor(t.color);
        text.setAnchor(0.5, 0);
        // The name in sameLineAs is not looked up: the text joins the one just before it, so a
        // pair must stand next to each other in the list.
        if (previous && !t.sameLineAs.empty()) {
            // The pair sits centred on one line.
            const double total = previous->width() + 6 + text.width();
            // Widths 80 and 100 with the gap of 6 make 186: the first is centred at -53 and covers
            // -93 to -13, the second at 43 and covers -7 to 93. y stays, as the first text has
            // already moved it on.
            previous->setX(app_._w - total / 2 + previous->width() / 2);
            text.setPosition(app_._w + total / 2 - text.width() / 2, previous->y());
        } else {
            text.setPosition(app_._w, y);
            y += text.height() + kTextGap;
        }
        previous = &text;
    }

    // A fixed 200 below the logo, whatever the texts measure, so longer texts have to fit into
    // that space.
    if (kind.login) addSignInBlock(logoY + kLogoHeight * kLogoScale / 2 + 200);
    if (kind.closeButton) {
        auto& cross = add<tessel::Image>(app_.engine.directories(), "assets/images/cross_btn.png", tessel::BaseDir::Resource,
                                         36, 36);
        cross.id = "closePrompt";
        // Centred 14 inside the card's corner, the 36 wide cross reaches 4 beyond both edges.
        cross.setPosition(app_._w - WhiteBoxArea::kBoxWidth / 2 + 14, top + 14);
        cross.addTouchListener([this](const tessel::TouchEvent& e) {
            // Closes when the touch ends and stays on the current screen; the other phases are
            // just consumed.
            if (e.phase == tessel::TouchPhase::Ended) close(false);
            return true;
        });
    }
}

// The sign-in buttons of the log-in screen come with the sign-in work; until then the block's
// place under the logo stays empty and the prompt closes by its cross.
void UserEngagements::addSignInBlock(double y) {
    auto buttons = defaultLoginButtons(280);
    // Relies on "Sign Up" being the last entry of a list that is not empty, so a change to the
    // order in defaultLoginButtons matters here.
    buttons.back().width = 180;  // "Sign Up" keeps its narrower width
    app_.loginButtonsHandler.create(*this, {.id = "signInBlock", .y = y, .buttons = std::move(buttons)});
}

void UserEngagements::close(bool toLogin) {
    app_.SOUND.play("btnTap");
    // Taken into a local because clearTutorial may release the last owner of this prompt, after
    // which app_ can no longer be read; toLogin is a parameter and stays valid.
    App& app = app_;
    app.utility.clearTutorial();  // this prompt goes with the others: touch nothing of it after
    if (toLogin)
        app.engine.scenes().gotoScene("LoginScene", tessel::SceneOptions{.effect = tessel::SceneEffect::Fade, .timeMs = 150});
}

}  // namespace wickora
