/*
 * Builds the bar at the top of a screen and decides what the Android back key does while that bar
 * is the latest to set it. The constructor chooses the parts: a title on ordinary screens, or a
 * multiplier strip on the home screen with a sign-in link for guests and a notification count for
 * others. Touches go through touchable() to the shared button handling. The factory keeps a
 * generation number that rises each time a bar arms the back key, so a quit question left over
 * from an earlier bar can tell that it is out of date.
 */
#include "utilities/NavBar.h"

#include "App.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "utilities/TransparentButton.h"

namespace wickora {

namespace {

constexpr double kFadeMs = 150;
constexpr double kBadgeRadius = 6;
const tessel::Color kGrey85{0.85, 0.85, 0.85, 1};
const tessel::Color kGrey60{0.6, 0.6, 0.6, 1};

struct Picture {
    const char* file;
    double w, h;
};

Picture leftButtonPicture(const std::string& id) {
    // Any id other than "menu" gets the back arrow, including one not foreseen here.
    if (id == "menu") return {"assets/images/home-dots.png", 29, 19};
    return {"assets/images/back_icon.png", 50, 20};  // "back" and "home"
}

std::optional<Picture> multiplierPicture(int multiplier) {
    switch (multiplier) {
        case 1: return Picture{"assets/images/multipliers/1x.png", 21, 21};
        case 2: return Picture{"assets/images/multipliers/2x.png", 42, 21};
        case 3: return Picture{"assets/images/multipliers/3x.png", 42, 22};
        case 4: return Picture{"assets/images/multipliers/4x.png", 42, 22};
        case 5: return Picture{"assets/images/multipliers/5x.png", 42, 22};
        default: return std::nullopt;  // outside 1 to 5: no picture
    }
}

tessel::Image& addPicture(tessel::Group& group, App& app, const Picture& p) {
    return group.add<tessel::Image>(app.engine.directories(), p.file, tessel::BaseDir::Resource, p.w, p.h);
}

tessel::Text& addText(tessel::Group& group, const App& app, const std::string& text, const std::string& font,
                      double size, tessel::Color color) {
    auto& t = group.add<tessel::Text>(app.engine.textMeasurer(), text, tessel::TextStyle{.font = font, .fontSize = size});
    t.setColor(color);
    return t;
}

}  // namespace

// Children are placed relative to the middle of the bar, so its edges lie at plus and minus half
// the width. The order of the add calls matters, since later children are drawn over earlier ones
// and the background has to come first.
NavBar::NavBar(App& app, NavBarFactory& factory, const NavBarOptions& options)
    : app_(app), factory_(factory), width_(options.width.value_or(app._W)), height_(options.height) {
    name = "navBar";
    auto& bar = add<tessel::Rect>(width_, height_);
    bar.setFill(tessel::Color::black(0.3));
    if (!options.logoNotRequired) addLogo(options);
    if (!options.isHome) {
        auto& title = addText(*this, app, options.title, app.FONT1, 16, kGrey85);
        title.name = "navBarTitle";
    } else {
        addMultiplierStrip(options);
        // A guest gets no badge, so badge_ stays null and updateNotificationCount() returns false.
        if (app.parse.isGuestUser()) {
            addSignInLink(options);
        } else {
            addNotificationIcon(options);
        }
    }
    if (options.button) addLeftButton(options);
    // The group's origin is the bar's middle, so half the height puts its top edge at 0.
    setPosition(app._w, height_ / 2);
}

void NavBar::addLogo(const NavBarOptions& options) {
    auto& logo = addPicture(*this, app_, {"assets/images/top_logo.png", 42, 33});
    // Away from home the title takes the middle, so the logo moves to 5 from the right edge: in a
    // bar 320 wide its centre is at 160 - 5 - 21 = 134.
    if (!options.isHome) logo.setX(width_ / 2 - 5 - logo.width() / 2);
}

void NavBar::addMultiplierStrip(const NavBarOptions& options) {
    // The strip is as tall as the bar and centred one height lower, so the two meet without a gap.
    // At height 40 the bar spans -20 to 20 and the strip 20 to 60.
    const double y = height_;  // directly under the bar
    auto& strip = add<TransparentButton>(app_, TransparentButtonOptions{.width = width_, .height = height_});
    strip.setY(y);
    strip.name = "multiplierStrip";
    const double left = -width_ / 2 + 20;
    // The caption is drawn twice. This dark copy, half a unit to the right and down, is added
    // first so that it lies under the white one as a shadow.
    auto& shade = addText(*this, app_, options.text, app_.FONT1, 16, tessel::Color::black(0.5));
    shade.setAnchor(0, 0.5);
    shade.setPosition(left + 0.5, y + 0.5);
    auto& caption = addText(*this, app_, options.text, app_.FONT1, 16, tessel::Color::white());
    caption.setAnchor(0, 0.5);
    caption.setPosition(left, y);
    // A multiplier outside 1 to 5 only leaves the picture out; the strip and its listener are
    // still made.
    if (auto p = multiplierPicture(options.multiplier)) {
        auto& picture = addPicture(*this, app_, *p);
        picture.name = "multiplier" + std::to_string(options.multiplier) + "x";
        picture.setAnchor(1, 0.5);
        picture.setPosition(width_ / 2 - 20, y);
    }
    // Added after the caption and picture so that it darkens them as well. It starts hidden and is
    // handed to the button parts as their overLook.
    auto& pressed = add<tessel::Rect>(width_, height_);
    pressed.setFill(tessel::Color::black(0.2));
    pressed.setY(y);
    pressed.setVisible(false);

    auto parts = touchable(strip, "multiplier");
    parts->overLook = pressed.weak();
    // The listener is copied, because options is only a reference and may be gone by the time of a
    // touch.
    parts->onRelease = [listener = options.multiplierListener](const ButtonEvent&) {
        if (listener) listener();
        return true;
    };
}

void NavBar::addNotificationIcon(const NavBarOptions&) {
    auto& icon = addPicture(*this, app_, {"assets/images/navbar-notifications.png", 29, 32});
    icon.name = "notifications";
    // Leaves a quarter of the icon's width free at the right: 29 wide in a bar of 320, its centre
    // is at 138.25 and its right edge at 152.75, which is 7.25 short of 160.
    icon.setX(width_ / 2 - 0.75 * icon.width());
    icon.addTapListener([&app = app_](const tessel::TapEvent&) {
        app.SOUND.play("btnTap");
        app.engine.scenes().gotoScene("NotificationScene",
                                      tessel::SceneOptions{.effect = tessel::SceneEffect::Fade, .timeMs = kFadeMs});
        return true;
    });
    // The bell picture is white like the count, so a red disc keeps the count readable.
    auto& disc = add<tessel::Circle>(kBadgeRadius);
    disc.setFill(tessel::Color::rgb255(220, 40, 30));
    disc.setPosition(icon.x() + 3.5, -3.5);
    // A plain pointer to a child that this group owns. It has to be set before the update below,
    // which does nothing while it is null.
    badge_ = &addText(*this, app_, "", app_.FONT1, 7, tessel::Color::white());
    badge_->name = "notificationBadge";
    badge_->setPosition(disc.x(), disc.y());
    updateNotificationCount();
}

void NavBar::addSignInLink(const NavBarOptions& options) {
    auto place = [this](tessel::Text& t) {
        t.setAnchor(1, 0.5);
        t.setX(width_ / 2 - 5);
    };
    auto& link = addText(*this, app_, "Sign In", app_.FONT1, 16, kGrey85);
    place(link);
    // The pressed look is a second, darker text in exactly the same place, hidden at first; both
    // are given to the parts as the two looks of one button.
    auto& pressed = addText(*this, app_, "Sign In", app_.FONT1, 16, kGrey60);
    place(pressed);
    pressed.setVisible(false);
    auto parts = touchable(link, "signin");
    parts->defaultLook = link.weak();
    parts->overLook = pressed.weak();
    parts->onRelease = [&app = app_, listener = options.leftListener](const ButtonEvent&) {
        app.SOUND.play("btnTap");
        if (listener) listener("signin");
        return true;
    };
}

void NavBar::addLeftButton(const NavBarOptions& options) {
    const NavBarButton& button = *options.button;
    // Both the offset and the square scale with the height: at 320 by 40 the centre is at -128 and
    // the square runs from -148 to -108, 12 in from the left edge.
    const double x = -width_ / 2 + 0.8 * height_;
    auto& square = add<tessel::Rect>(height_, height_);
    square.name = "navBarButton";
    square.id = button.id;
    square.setX(x);
    // The invisible square takes the touches over the full height of the bar, so it must stay
    // hit-testable at alpha 0. The picture is only for show and has no listener.
    square.setAlpha(0);
    square.setHitTestable(true);
    auto& picture = addPicture(*this, app_, leftButtonPicture(button.id));
    picture.setX(x);

    // Sound first, then the screen's own action: the same for the finger and the back key.
    auto release = [&app = app_, onRelease = button.onRelease](const ButtonEvent& e) {
        app.SOUND.play("btnTap");
        return onRelease ? onRelease(e) : true;
    };
    auto parts = touchable(square, button.id);
    parts->onRelease = release;
    parts->onPress = button.onPress;
    parts->onEvent = button.onEvent;

    // The back key is armed only on Android and only by a bar with a left button; a bar without
    // one leaves the earlier action in place.
    if (!app_.device.isAndroid) return;
    if (button.id == "menu") {
        factory_.armQuitConfirmation();
    } else {
        // The key press is presented as a release event, so the screen's action runs as for a
        // finger. The closure shares ownership of the parts, which keeps the event's target valid
        // even after the bar is gone.
        factory_.armBackKey([release, parts] {
            ButtonEvent e;
            e.phase = "release";
            e.target = parts.get();
            release(e);
        });
    }
}

// The caller fills in looks and callbacks after this returns. That works because the listener
// holds the same shared parts, not a copy. The parts point back to the object weakly, so the two
// do not keep each other alive.
std::shared_ptr<HomeMadeButton> NavBar::touchable(tessel::DisplayObject& object, std::string partId) {
    auto parts = std::make_shared<HomeMadeButton>();
    parts->id = std::move(partId);
    parts->object = object.weak();
    object.addTouchListener([&utility = app_.utility, parts](const tessel::TouchEvent& touch) {
        return utility.buttonTouchHandle(*parts, touch);
    });
    return parts;
}

bool NavBar::updateNotificationCount() {
    if (!badge_) return false;
    // The count is asked for afresh at each call, and an unset notificationCount hook counts as 0.
    badge_->setText(NavBarFactory::badgeText(factory_.notificationCount ? factory_.notificationCount() : 0));
    return true;
}

// Both hooks reach into app only when they are called, not while the factory is being built.
NavBarFactory::NavBarFactory(App& app)
    : notificationCount([&app] { return app.GamesScrollViewModule.getNotificationCount(); }),
      endApp([&app] { app.engine.platform().exitApp(); }),
      app_(app) {}

NavBar& NavBarFactory::create(tessel::Group& parent, const NavBarOptions& options) {
    return parent.add<NavBar>(app_, *this, options);
}

// One digit is the limit for the small disc: 9 stays "9" and 10 becomes "9+".
std::string NavBarFactory::badgeText(int count) { return count > 9 ? "9+" : std::to_string(count); }

void NavBarFactory::armBackKey(std::function<void()> action) {
    // Raised for each new action, which makes quit questions carrying an older number ineffective.
    ++backKeyGeneration_;
    app_._globalBackButton = nullptr;
    app_._globalBackButton = std::move(action);
}

void NavBarFactory::armQuitConfirmation() {
    // Arming with nothing raises the generation before the closure below captures it. If the
    // number was 4, the closure holds 5; once another bar arms the key it is 6, and the closure no
    // longer asks.
    armBackKey(nullptr);
    app_._globalBackButton = [this, generation = backKeyGeneration_] { askToQuit(generation); };
}

void NavBarFactory::askToQuit(std::uint64_t generation) {
    if (generation != backKeyGeneration_) return;  // another bar has set the back key since
    app_.utility.showAlert("Wickora", kQuitQuestion, {"Yes", "No"}, [this, generation](const tessel::AlertEvent& e) {
        if (e.action != tessel::AlertEvent::Action::Clicked) return;
        // Button indexes start at 1, so 1 is "Yes" and 2 is "No". An alert closed without a click
        // changes nothing.
        if (e.index == 1) {
            if (endApp) endApp();
        } else if (e.index == 2 && generation == backKeyGeneration_) {
            // After "No" the key is set to ask again under the same generation. The number is
            // compared once more because another bar may have armed the key while the alert was
            // open, and its action must not be overwritten.
            app_._globalBackButton = [this, generation] { askToQuit(generation); };
        }
    });
}

}  // namespace wickora
