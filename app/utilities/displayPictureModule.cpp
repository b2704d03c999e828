/*
 * Shows the player's picture and leads the player through replacing it. The constructor picks the
 * first picture, and a touch opens a panel whose buttons end in choose. From there the path goes
 * to the avatar list, or through a delayed pick to onPicked, which checks the file before handing
 * it to the crop screen. The result comes back through the app-wide _isFromCrop and
 * _isFromCropCounter, so renewSlideView has to be called after the crop for the new picture to
 * appear. choice_ records which kind of picture is on show.
 */
#include "utilities/displayPictureModule.h"

#include <filesystem>

#include "App.h"
#include "Crop.h"
#include "utilities/TransparentButton.h"
#include "utilities/avatarList.h"
#include "utilities/downloadUserPhotos.h"

namespace wickora {

namespace {

// A photo beyond these would cost a phone more memory than a profile picture is worth.
constexpr std::uintmax_t kMaxPickedBytes = 20u * 1024 * 1024;
constexpr int kMaxPickedSide = 8192;
constexpr double kPanelHeight = 220;
constexpr double kButtonWidth = 302, kButtonHeight = 31;
constexpr double kPickerDelayMs = 200;

struct PanelButton {
    const char* id;
    const char* label;
};
constexpr PanelButton kPanelButtons[] = {
    {"chooseAvatar", "Choose Avatar"}, {"Camera", "Take Picture"}, {"Gallery", "Choose From Gallery"}, {"cancel", "Cancel"}};

}  // namespace

std::string temporaryPictureName(int counter) {
    return counter <= 1 ? "temporaryPicture.png" : "temporaryPicture" + std::to_string(counter) + ".png";
}

std::string avatarPicture(int n) { return "assets/images/LoginScene/defaultAvatars/defaultAvatar " + std::to_string(n) + ".png"; }
std::string avatarResource(int n) { return avatarPicture(n) + ".txt"; }

std::optional<std::string> pickedPictureProblem(const tessel::Directories& dirs, const std::string& file,
                                                tessel::BaseDir dir) {
    // An unresolvable path and a failing file_size both end as "not a picture"; the error_code
    // overload keeps a missing file from throwing.
    const auto path = dirs.resolve(file, dir);
    std::error_code ec;
    const auto bytes = path ? std::filesystem::file_size(*path, ec) : 0;
    if (!path || ec) return DisplayPicture::kNotAPicture;
    // The byte count is tested before the file is probed, so an oversized file is turned down
    // without being opened as an image. Both limits are inclusive: a side of 8192 passes, 8193
    // does not.
    if (bytes > kMaxPickedBytes) return DisplayPicture::kTooLarge;
    const tessel::ImageInfo info = tessel::probeImage(path->string());
    if (!info.ok) return DisplayPicture::kNotAPicture;
    if (info.pixelWidth > kMaxPickedSide || info.pixelHeight > kMaxPickedSide) return DisplayPicture::kTooLarge;
    return std::nullopt;
}

DisplayPicture::DisplayPicture(App& app, DisplayPictureOptions options) : app_(app), options_(std::move(options)) {
    name = "displayPicture";
    const auto& dirs = app.engine.directories();
    auto& group = add<tessel::Group>();
    pictureGroup_ = &group;
    group.name = "picture";
    group.add<tessel::Image>(dirs, "assets/images/avatarBack.png", tessel::BaseDir::Resource, 117, 117);
    // A finished crop wins over the scene, so a form rebuilt after cropping shows the new picture
    // even when it was opened from the profile.
    if (app_._isFromCrop == "Crop") {
        showPicture(temporaryPictureName(app_._isFromCropCounter), tessel::BaseDir::Documents);
        choice_ = 1;
    } else if (options_.fromScene == "Profile") {
        // With no stored image this is an empty object, which leaves fileURL unset and photoName
        // at kUserPicture; the type checks keep get from throwing on unexpected data.
        const Json image = app_.parse.getUserImage().value_or(Json::object());
        PhotoRequest request;
        if (image.is_object() && image.contains("url") && image["url"].is_string()) request.fileURL = image["url"].get<std::string>();
        request.photoTag = app_.parse.getUserPhotoTag();
        request.photoName = image.is_object() && image.contains("name") && image["name"].is_string()
                                ? image["name"].get<std::string>()
                                : kUserPicture;
        request.size = kSide;
        auto photo = getUserPhoto(app_, std::move(request));
        // The group owns the picture and picture_ merely observes it, so showPicture can later
        // remove the placeholder just as it removes a plain image.
        picture_ = photo;
        group.insert(std::move(photo));
        choice_ = 0;
    } else {
        showPicture(kDefaultAvatar, tessel::BaseDir::Resource);
        choice_ = 2;
    }
    // The mask sits on the group and not on the picture, so a picture swapped in by showPicture
    // needs no mask of its own.
    group.setMask(tessel::Mask{.file = "assets/masks/avatarMask.png"});
    add<tessel::Image>(dirs, "assets/images/avatar.png", tessel::BaseDir::Resource, kSide, kSide);

    auto& caption = add<tessel::Text>(app_.engine.textMeasurer(), "Tap to change",
                                      tessel::TextStyle{.font = app_.FONT1, .fontSize = 14});
    caption.setColor(tessel::Color::grey(150));
    caption.setPosition(0, 66);

    group.addTouchListener([this](const tessel::TouchEvent& e) {
        // While the panel is out the touch is declined here, and a second openPanel cannot start
        // from the picture.
        if (!touchable_) return false;
        if (e.phase == tessel::TouchPhase::Ended) openPanel();
        return true;
    });
}

DisplayPicture::~DisplayPicture() = default;

void DisplayPicture::showPicture(const std::string& file, tessel::BaseDir dir) {
    // The old picture goes first, or the two would lie on top of each other in the group. If it
    // has already gone, the lock fails and the new one is simply added.
    if (auto old = picture_.lock()) old->removeSelf();
    auto& picture = pictureGroup_->add<tessel::Image>(app_.engine.directories(), file, dir, kSide, kSide);
    picture_ = picture.weak();
}

void DisplayPicture::renewSlideView() {
    if (app_._isFromCrop != "Crop") return;
    showPicture(temporaryPictureName(app_._isFromCropCounter), tessel::BaseDir::Documents);
    choice_ = 1;
}

void DisplayPicture::openPanel() {
    // Built at the first opening and then reused, so the buttons and callbacks are made once.
    if (!panel_) {
        PanelOptions panel;
        panel.location = "bottom";
        panel.width = app_._W;
        panel.height = kPanelHeight;
        panel.speed = 250;
        panel.inEasing = tessel::easing::outExpo;
        panel.outEasing = tessel::easing::outExpo;
        panel.onCall = [this](bool hiding) {
            // Called with false when the panel comes in and true when it leaves; the same value
            // tells the form whether its fields may show.
            touchable_ = hiding;
            if (options_.callHideShow) options_.callHideShow(hiding);
        };
        panel_ = app_.utility.newPanel(options_.panelParent ? *options_.panelParent : *this, std::move(panel));
        if (auto* box = panel_->container()) {
            TransparentButtonOptions strip{.width = app_._W, .height = kPanelHeight};
            strip.gradient = tessel::Gradient{tessel::Color::white(0.5), tessel::Color::white(0.5), tessel::GradientDirection::Up};
            box->add<TransparentButton>(app_, strip);
            // Button centres run down from -73.3 in steps of 43.4: -73.3, -29.9, 13.5 and 56.9,
            // all inside the panel's half height of 110.
            double y = -kPanelHeight / 3;
            for (const auto& b : kPanelButtons) {
                NewButtonOptions button{.id = b.id, .label = std::string(b.label), .width = kButtonWidth, .height = kButtonHeight};
                button.onRelease = [this](const ButtonEvent& e) {
                    if (e.target) choose(e.target->id);
                    return true;
                };
                app_.newButton.create(*box, button).setPosition(0, y);
                y += 1.4 * kButtonHeight;
            }
        }
    }
    panel_->show();
}

void DisplayPicture::choose(const std::string& buttonId) {
    // The panel closes for every button, and cancel then ends without a tap sound or any change to
    // the picture.
    if (panel_) panel_->hide();
    if (buttonId == "cancel") return;
    app_.SOUND.play("btnTap");
    auto& native = app_.engine.platform().nativeUI();
    if (buttonId == "chooseAvatar") {
        hideFields();
        showAvatarList(app_, AvatarListOptions{.onClose = options_.onOverlayEnded});
    } else if (buttonId == "Camera" && !native.hasCamera()) {
        app_.utility.showAlert("Wickora", kNoCamera, {"OK"});
    } else {
        const auto source = buttonId == "Camera" ? tessel::PictureSource::Camera : tessel::PictureSource::PhotoLibrary;
        // The timer is tied to this object's lifetime, because its callback uses this and the form
        // may close within the delay.
        app_.engine.runtime().after(kPickerDelayMs, [this, source](const tessel::TimerEvent&) { pick(source); }, &lifetime());
    }
}

void DisplayPicture::pick(tessel::PictureSource source) {
    // The picker can answer long after the form was closed, so the callback holds a weak handle
    // and tests it before using this.
    app_.engine.platform().nativeUI().pickPicture(source, kPickedPicture, [this, alive = weak()](const tessel::PickedPicture& p) {
        if (alive.expired()) return;  // the form has gone meanwhile
        onPicked(p);
    });
}

void DisplayPicture::onPicked(const tessel::PickedPicture& picked) {
    using Outcome = tessel::PickedPicture::Outcome;
    if (picked.outcome == Outcome::Cancelled) return;
    const auto& dirs = app_.engine.directories();
    std::optional<std::string> problem;
    if (picked.outcome == Outcome::Failed) {
        app_.engine.log("picked picture not taken: " + picked.error);
        problem = kNotAPicture;
    } else {
        // A picture that was delivered can still be too large or unreadable, so it passes the same
        // checks before the crop screen sees it.
        problem = pickedPictureProblem(dirs, picked.file, tessel::BaseDir::Temporary);
    }
    if (problem) {
        // The rejected file is deleted so that it does not linger in the temporary directory.
        tessel::files::remove(dirs, kPickedPicture, tessel::BaseDir::Temporary);
        app_.utility.showAlert("Wickora", *problem, {"OK"});
        return;
    }
    // Reached with an accepted picture alone; after a cancel or an alert the form's fields stay as
    // they were, since no overlay would bring them back.
    hideFields();
    showCrop(app_, CropOptions{.pictureFile = picked.file, .onClose = options_.onOverlayEnded});
}

void DisplayPicture::hideFields() {
    if (options_.callHideShow) options_.callHideShow(false);
}

void DisplayPicture::cleanUp() {
    // The panel may hang in panelParent, outside this group, and its callbacks hold this, so it is
    // let go before the group removes itself.
    panel_.reset();
    removeSelf();
}

}  // namespace wickora
