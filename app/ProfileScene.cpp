/*
 * Draws the player's badge at once, then asks the backend for the user record and draws the
 * statistics when it answers. The record goes through profileStats, which turns unusable values
 * into zeros, and on to drawStats; a failed or unsent request shows a prepared message instead.
 * Sign-out resets the local side only after the backend has confirmed it. Both replies check a
 * token that hide drops, so one arriving late does nothing.
 */
#include "ProfileScene.h"

#include <cmath>

#include "App.h"
#include "display/Image.h"
#include "utilities/CircledAvatar.h"
#include "utilities/InformationText.h"
#include "utilities/PictureButton.h"
#include "utilities/records.h"

namespace wickora {

namespace {

// Reads a field defensively: a missing key, a text such as "12" or a value that is not finite
// counts as 0, so profileStats can calculate without checks of its own.
double number(const Json& record, const char* key) {
    if (!record.is_object() || !record.contains(key) || !record[key].is_number()) return 0;
    const double v = record[key].get<double>();
    return std::isfinite(v) ? v : 0;
}

struct Circle {
    const char* label;
    double value;
    double x;
    tessel::Color tint;
};

}  // namespace

// Without a gameStatus object even the total stays 0, whatever cumulativeScore holds. The average
// is the total per game rounded down: 250 points over 3 wins, 1 draw and 2 losses is 250 / 6,
// giving 41. With no games it is 0, which avoids dividing by zero.
ProfileStats profileStats(const Json& user) {
    ProfileStats s;
    if (!user.is_object() || !user.contains("gameStatus") || !user["gameStatus"].is_object()) return s;
    const Json& games = user["gameStatus"];
    s.total = number(user, "cumulativeScore");
    s.wins = number(games, "wins");
    s.draws = number(games, "draws");
    s.losses = number(games, "losses");
    const double played = s.wins + s.draws + s.losses;
    s.average = played > 0 ? std::floor(s.total / played) : 0;
    return s;
}

void ProfileScene::create(const tessel::SceneEvent&) {
    // Its value means nothing; only its existence counts. Replies hold it weakly, and a new one
    // here also expires any left from an earlier create.
    alive_ = std::make_shared<int>(0);
    app_.engine.platform().analytics().logEvent("PROFILE");
    app_.utility.addBackground(view(), app_._W, app_._H);

    NavBarOptions barOptions;
    barOptions.title = "Profile";
    barOptions.logoNotRequired = true;
    barOptions.button = NavBarButton{.id = "back", .onRelease = [this](const ButtonEvent&) {
                                         app_.utility.gotoMenu();
                                         return true;
                                     }};
    auto& bar = app_.navBarModule.create(view(), barOptions);

    const Json image = app_.parse.getUserImage().value_or(Json::object());
    PhotoRequest photo;
    if (auto url = records::textField(image, "url")) photo.fileURL = url;
    photo.photoTag = app_.parse.getUserPhotoTag();
    photo.photoName = records::textField(image, "name").value_or("userPicture.png");
    photo.size = CircledAvatar::kSide;
    auto& badge = view().add<CircledAvatar>(
        app_, AvatarLabel{.name = app_.parse.getName(), .flag = app_.parse.getUserCountry(), .nameY = -80, .flagY = 60},
        AvatarPhoto{.photo = std::move(photo)});
    // The name stands 80 above the picture's centre: the badge's top just under the bar.
    badge.setPosition(app_._w, bar.bottom() + 80 + 25);

    // A missing tag counts as 1 and shows the button; a tag below 1 hides it.
    if (app_.parse.getUserPhotoTag().value_or(1) >= 1) {
        addPictureButton(app_, view(), "assets/images/editProfile_btn.png", "editProfile", 31, 31, [this] {
            app_.SOUND.play("btnTap");
            app_.engine.scenes().gotoScene("Signup", tessel::SceneOptions{.effect = tessel::SceneEffect::Fade,
                                                                          .timeMs = 150,
                                                                          .params = {{"from", "Profile"}}});
        }).setPosition(app_._W - 31 / 2.0 - 5, 37 / 2.0);
    }

    app_.activityIndicator.play({.enableText = true, .text = "Loading Profile"});
    auto& failure = view().add<InformationText>(app_, InformationTextOptions{.message = InformationTextPart{.text = kStatsFailed}});
    failure.setY(50);  // the block lays itself out at the centre
    failure.hide(0);
    failure_ = &failure;
    const RequestId sent = app_.parse.getMe([this, alive = std::weak_ptr<int>(alive_)](const Json& r) {
        if (alive.expired()) return;
        app_.activityIndicator.stop();
        if (!isSuccess(r)) {
            if (failure_) failure_->show();
            return;
        }
        // A success without a usable response still draws the circles, with 0 in each.
        drawStats(profileStats(r.value("response", Json::object())));
    }, &lifetime());
    // No session to ask with: nothing will answer.
    if (sent == kNotSent) {
        app_.activityIndicator.stop();
        failure.show();
    }
}

// Adds to the view and removes nothing, so a second call would lay another set over the first.
void ProfileScene::drawStats(const ProfileStats& stats) {
    const auto& dirs = app_.engine.directories();
    const auto& texts = app_.engine.textMeasurer();
    auto addCircles = [&](const std::vector<Circle>& circles, double labelY, const char* file, double side, double valueSize,
                          double maxWidth) {
        for (const auto& c : circles) {
            auto& label = view().add<tessel::Text>(
                texts, c.label, tessel::TextStyle{.font = app_.FONT1, .fontSize = 15, .align = tessel::TextAlign::Center});
            label.setColor(tessel::Color::white());
            label.setPosition(c.x, labelY);
            // Shared by circle and number. In the big row it is 64.8 below the label, which leaves
            // 24.3 between the label's middle and the circle's top edge (64.8 - 40.5).
            const double y = labelY + 0.8 * side;
            // The white circle picture tinted: a patch of the colour seen through the picture.
            auto& circle = view().add<tessel::Rect>(side, side);
            circle.setPosition(c.x, y);
            circle.setFill(c.tint);
            // The mask is scaled from the picture's real width: 162 pixels for a side of 81 gives
            // 0.5. The height uses the same factor, so the picture has to be square to fit the
            // patch. An unreadable file gives 1.
            const tessel::ImageInfo info = tessel::probeImage(dirs.resource.string() + "/" + file);
            const double scale = info.ok && info.pixelWidth > 0 ? side / info.pixelWidth : 1;
            circle.setMask(tessel::Mask{.file = file, .xScale = scale, .yScale = scale});
            auto& value = view().add<tessel::Text>(
                texts, convertNumber(c.value),
                tessel::TextStyle{.font = app_.FONT1, .fontSize = valueSize, .align = tessel::TextAlign::Center});
            value.setColor(tessel::Color::white());
            value.name = std::string(c.label) + " value";
            app_.utility.stringFontSizeWithWidth(value, maxWidth);
            value.setPosition(c.x, y);
        }
    };
    const double W = app_._W, H = app_._H;
    addCircles({{"Total Score", stats.total, W / 4, tessel::Color::rgb255(71, 108, 223)},
                {"Average Score", stats.average, W * 3 / 4, tessel::Color::white()}},
               H * 0.4, "assets/images/circles/circleBig.png", 81, 28, 75);
    addCircles({{"Wins", stats.wins, W / 4, tessel::Color::rgb255(85, 136, 50)},
                {"Draws", stats.draws, W / 2, tessel::Color::rgb255(248, 233, 56)},
                {"Losses", stats.losses, W * 3 / 4, tessel::Color::rgb255(222, 28, 45)}},
               H * 0.68, "assets/images/circles/circleSmall.png", 61, 22, 55);
    NewButtonOptions logout{.id = "logout", .label = std::string("Logout"), .width = 300, .height = 31};
    logout.onRelease = [this](const ButtonEvent&) {
        app_.SOUND.play("btnTap");
        signOut();
        return true;
    };
    // Repeats the lower row's own numbers: 0.68 H to its labels, 48.8 to the circle centres, 30.5
    // to their lower edge, then a gap of 30. With H at 480 that is 435.7. Changing the row means
    // changing this too.
    app_.newButton.create(view(), logout).setPosition(app_._w, H * 0.68 + 0.8 * 61 + 61 / 2.0 + 30);
}

void ProfileScene::signOut() {
    app_.activityIndicator.play({.enableText = true, .text = "Signing out"});
    const Json params{{"installationId", app_.notification.objectId.value_or("")}};
    app_.parse.run("signOutUser", params, [this, alive = std::weak_ptr<int>(alive_)](const Json& r) {
        if (alive.expired()) return;
        app_.activityIndicator.stop();
        if (!isSuccess(r)) return app_.utility.showOffLineAndReqTimeOut(r);
        const Json& body = r.value("response", Json::object());
        if (!body.is_object() || body.value("result", Json()) != Json(true)) return;  // not confirmed: nothing changes
        // Reached only with a confirmed result. The stack is stopped while the credentials still
        // exist, and the scene change comes last, after the local resets.
        app_.stackModule.stopStackAndUpdateParse();
        app_.utility.facebookHandler.logoutFacebook();
        app_.utility.twitterHandler.logoutTwitter();
        app_.parse.deleteUserCredentials();
        app_.GamesScrollViewModule.reset();
        app_.notification.updateInstallationForUserId(std::nullopt);
        app_.engine.scenes().gotoScene("Splash", tessel::SceneOptions{.effect = tessel::SceneEffect::Fade, .timeMs = 150});
    }, &lifetime());
}

// The token goes in the first phase, before the scene has left, so replies are ignored from then
// on; the message pointer is cleared in either phase.
void ProfileScene::hide(const tessel::SceneEvent& event) {
    if (event.phase == tessel::SceneEvent::Phase::Will) alive_.reset();
    failure_ = nullptr;
}

}  // namespace wickora
