/*
 * Lets the player move, pinch and turn a photo behind a square frame, then cuts out what the frame
 * shows. onTouch changes the picture on screen, and makePicture rebuilds that state in a temporary
 * group, captures it to a file and puts the result in the photo's place. The buttons go through
 * press, which notes the outcome in app_._isFromCrop before close, so onClose can already read it.
 * closed_ is shared by close and hide and keeps onClose to one call per showing.
 */
#include "Crop.h"

#include <cmath>

#include "App.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "render/Renderer.h"
#include "utilities/PictureButton.h"
#include "utilities/displayPictureModule.h"

namespace wickora {

namespace {

constexpr double kBarHeight = 50;
constexpr const char* kNotSaved = "Opps, We could not save your picture right now. Please try again.";

double distance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

}  // namespace

void Crop::create(const tessel::SceneEvent&) {
    closed_ = false;
    fingers_.clear();
    // These two name the file behind the picture on screen. makePicture loads its copy from them
    // and points them at the cut file afterwards, so they must change together with picture_.
    pictureFile_ = options_.pictureFile;
    pictureDir_ = tessel::BaseDir::Temporary;
    const auto& dirs = app_.engine.directories();
    app_.utility.addBackground(view(), app_._W, app_._H);

    auto& crop = view().add<tessel::Group>();
    crop.setPosition(app_._w, app_._h);
    cropGroup_ = &crop;
    crop.add<tessel::Rect>(kSide, kSide).setFill(tessel::Color::white());
    auto& picture = crop.add<tessel::Image>(dirs, pictureFile_, pictureDir_);
    picture.name = "cropPicture";
    // A photo larger than the square starts fitted into it; a smaller one keeps its size.
    app_.utility.fitImage(picture, kSide, kSide, false);
    picture.addTouchListener([this](const tessel::TouchEvent& e) { return onTouch(e); });
    picture_ = picture.weak();

    // The frame: its picture and the veils around the square.
    view().add<tessel::Image>(dirs, "assets/images/CropScene/crop_areaa.png", tessel::BaseDir::Resource, kSide, kSide)
        .setPosition(app_._w, app_._h);
    // The height left above and below the square: 480 gives (480 - 320) / 2 = 80, with the two
    // veils centred at 40 and 440.
    const double band = (app_._H - kSide) / 2;
    const tessel::Color veil = tessel::Color::grey(231, 0.8);
    for (double y : {band / 2, app_._H - band / 2}) {
        auto& r = view().add<tessel::Rect>(app_._W, band);
        r.setPosition(app_._w, y);
        r.setFill(veil);
    }
    // Side veils 100 wide, centred 50 outside the square's edges: with _w at 200 they cover -60 to
    // 40 and 360 to 460, leaving the square from 40 to 360 clear.
    for (double x : {app_._w - kSide / 2 - 50, app_._w + kSide / 2 + 50}) {
        auto& r = view().add<tessel::Rect>(100, kSide);
        r.setPosition(x, app_._h);
        r.setFill(veil);
    }
    NavBarOptions bar;
    bar.title = "Crop";
    bar.logoNotRequired = true;
    app_.navBarModule.create(view(), bar);
    addBottomBar();
    // The pinch needs a second finger reported. The setting belongs to the stage, not the scene,
    // so close and hide both switch it off again.
    app_.engine.stage().setMultitouch(true);
}

void Crop::addBottomBar() {
    auto& bar = view().add<tessel::Group>();
    bar.setPosition(app_._w, app_._H - kBarHeight / 2);
    bar.add<tessel::Rect>(app_._W, kBarHeight).setFill(tessel::Color::black(0.5));
    struct Button {
        const char* id;
        const char* file;
        double w, h, x;
    };
    // x counts from the bar's centre, which lies at _w, so -_w + 30 is 30 from the left edge and
    // _w - 30 is 30 from the right.
    const Button buttons[] = {{"Crop", "assets/images/CropScene/crop.png", 34, 34, 0},
                              {"Cross", "assets/images/CropScene/cross.png", 24, 24, -app_._w + 30},
                              {"Rotate", "assets/images/CropScene/rotate.png", 29, 33, app_._w - 30}};
    for (const auto& b : buttons) {
        addPictureButton(app_, bar, b.file, b.id, b.w, b.h, [this, id = std::string(b.id)] { press(id); }).setPosition(b.x, 0);
    }
}

bool Crop::onTouch(const tessel::TouchEvent& e) {
    auto picture = picture_.lock();
    auto& stage = app_.engine.stage();
    if (!picture) return false;
    // Adding to fingers_ can invalidate this iterator, so the Began branches must not use it after
    // push_back.
    auto finger = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == e.id; });
    switch (e.phase) {
        case tessel::TouchPhase::Began:
            if (fingers_.empty()) {
                fingers_.push_back({e.id, e.x, e.y});
                // The drag is worked out from this position and the finger's total travel. A third
                // finger matches neither branch and is not recorded.
                startX_ = picture->x();
                startY_ = picture->y();
                stage.setFocus(picture.get(), e.id);
            } else if (fingers_.size() == 1 && finger == fingers_.end()) {
                fingers_.push_back({e.id, e.x, e.y});
                // Baseline of the pinch: later moves scale from this distance and this scale, not
                // from the previous move, so rounding does not build up.
                notedDistance_ = distance(fingers_[0].x, fingers_[0].y, e.x, e.y);
                notedScale_ = picture->xScale();
                stage.setFocus(picture.get(), e.id);
            }
            return true;
        case tessel::TouchPhase::Moved:
            if (finger == fingers_.end()) return true;  // a finger left over from an ended gesture
            finger->x = e.x;
            finger->y = e.y;
            if (fingers_.size() == 1) {
                // Start position plus travel: a picture at 10, touched at 100 and dragged to 130,
                // lies at 10 + 130 - 100 = 40.
                picture->setPosition(startX_ + e.x - e.xStart, startY_ + e.y - e.yStart);
            } else {
                const double now = distance(fingers_[0].x, fingers_[0].y, fingers_[1].x, fingers_[1].y);
                // A noted distance of 0 would divide by zero, and a present one of 0 would shrink
                // the picture to nothing.
                if (notedDistance_ > 0 && now > 0) {
                    // With 100 noted at scale 0.5, fingers now 150 apart give 0.5 * 150 / 100 =
                    // 0.75.
                    const double s = notedScale_ * now / notedDistance_;
                    picture->setScale(s, s);
                }
            }
            return true;
        case tessel::TouchPhase::Ended:
        case tessel::TouchPhase::Cancelled:
            // One lifted finger ends the whole gesture. Were the other kept, its next move would
            // count as a drag from its old start, and the picture would jump by the travel made
            // during the pinch.
            if (finger != fingers_.end()) endGesture();
            return true;
    }
    return true;
}

void Crop::endGesture() {
    // Focus is released before the list is cleared, since the ids are found only there. With no
    // fingers down this does nothing, so callers need not check.
    for (const auto& f : fingers_) app_.engine.stage().clearFocus(f.id);
    fingers_.clear();
    notedDistance_ = 0;
    notedScale_ = 1;
}

void Crop::press(const std::string& id) {
    if (closed_) return;
    app_.SOUND.play("btnTap");
    if (id == "Rotate") {
        if (auto picture = picture_.lock()) picture->setRotation(picture->rotation() + 90);
    } else if (id == "Cross") {
        app_._isFromCrop = "Cross";
        close();
    } else if (id == "Crop") {
        if (!makePicture()) {
            // The screen stays open with the photo as it was, so the player can try again.
            app_.utility.showAlert("Wickora", kNotSaved, {"OK"});
            return;
        }
        app_._isFromCrop = "Crop";
        close();
    }
}

bool Crop::makePicture() {
    auto picture = picture_.lock();
    if (!picture || !cropGroup_) return false;
    const auto& dirs = app_.engine.directories();
    // The counter rises even if the writing fails later, so the next attempt gets a new number.
    const std::string name = temporaryPictureName(++app_._isFromCropCounter);
    const auto path = dirs.resolve(name, tessel::BaseDir::Documents);

    // The square as the frame shows it: the white ground and the photo where it lies now, cut
    // to the square and through the crop mask.
    auto& shot = view().add<tessel::Group>();
    shot.setPosition(cropGroup_->x(), cropGroup_->y());
    auto& square = shot.add<tessel::Container>(kSide, kSide);
    square.add<tessel::Rect>(kSide, kSide).setFill(tessel::Color::white());
    // Takes the unscaled size and then the same position, scale and rotation as the picture on
    // screen, so both cover the same part of the square.
    auto& copy = square.add<tessel::Image>(dirs, pictureFile_, pictureDir_, picture->width(), picture->height());
    copy.setPosition(picture->x(), picture->y());
    copy.setScale(picture->xScale(), picture->yScale());
    copy.setRotation(picture->rotation());
    shot.setMask(tessel::Mask{.file = "assets/masks/newMaska.png"});
    tessel::Renderer renderer(dirs);
    // Without a resolved path the capture is skipped and the result counts as not saved.
    const bool saved = path && renderer.captureObject(app_.engine.stage(), shot, path->string());
    // Removed before the result is looked at, so a failure leaves no extra group in the view.
    shot.removeSelf();
    if (!saved) {
        app_.engine.log("crop picture not written: " + renderer.lastError());
        return false;
    }
    // What is on screen now is the cut picture itself.
    picture->removeSelf();
    auto& cut = cropGroup_->add<tessel::Image>(dirs, name, tessel::BaseDir::Documents, kSide, kSide);
    cut.name = "cropPicture";
    // The listener went with the old picture; without a new one the cut picture could not be moved
    // or pinched.
    cut.addTouchListener([this](const tessel::TouchEvent& e) { return onTouch(e); });
    picture_ = cut.weak();
    pictureFile_ = name;
    pictureDir_ = tessel::BaseDir::Documents;
    // Fingers still down were noted against the picture just removed, so their start values no
    // longer fit.
    endGesture();
    return true;
}

void Crop::close() {
    if (closed_) return;
    // Set before the overlay is hidden, so a hide that follows from it finds the flag and does not
    // call onClose a second time.
    closed_ = true;
    endGesture();
    app_.engine.stage().setMultitouch(false);
    app_.engine.scenes().hideOverlay();
    if (options_.onClose) options_.onClose();
}

void Crop::hide(const tessel::SceneEvent& event) {
    if (event.phase != tessel::SceneEvent::Phase::Will) return;
    endGesture();
    app_.engine.stage().setMultitouch(false);
    // Closed by a scene change rather than a button: the form still hears of it.
    if (!closed_) {
        closed_ = true;
        if (options_.onClose) options_.onClose();
    }
    // From here makePicture returns false instead of reaching into a group that is going away.
    cropGroup_ = nullptr;
}

void showCrop(App& app, CropOptions options) {
    auto& scenes = app.engine.scenes();
    // Registered anew on each call, so the factory carries the options of this photo. It holds the
    // App by reference and copies the options into the scene it makes.
    scenes.registerScene(kCropScene, [&app, options = std::move(options)] { return std::make_unique<Crop>(app, options); });
    scenes.showOverlay(kCropScene, tessel::SceneOptions{.isModal = true});
}

}  // namespace wickora
