/*
 * Lays numbered pictures out in a scrolling grid and copies the touched one to the documents
 * directory under a new temporary name. Control runs from the touch listener through choose to
 * close, which hides the overlay and then calls onClose; when the scene is hidden from elsewhere,
 * hide calls it instead. Both set closed_ first, so one showing reports once.
 */
#include "utilities/avatarList.h"

#include <cmath>

#include "App.h"
#include "display/Image.h"
#include "utilities/displayPictureModule.h"
#include "widget/ScrollView.h"

namespace wickora {

namespace {
constexpr double kScrollHandOver = 5;  // a touch that moves further up or down scrolls the list
}

void AvatarList::create(const tessel::SceneEvent&) {
    closed_ = false;
    const auto& dirs = app_.engine.directories();
    app_.utility.addBackground(view(), 360, 570);

    tessel::ScrollViewOptions area{.left = 0, .top = kTop, .width = app_._W, .height = app_._H - kTop};
    area.hideBackground = true;
    area.horizontalScrollDisabled = true;
    area.bottomPadding = kTop;
    auto& scroll = view().add<tessel::ScrollView>(app_.engine.runtime(), area);
    scroll_ = &scroll;
    for (int n = 1; n <= kAvatarCount; ++n) {
        auto& avatar = scroll.content().add<tessel::Image>(dirs, avatarPicture(n), tessel::BaseDir::Resource, kAvatarSide,
                                                           kAvatarSide);
        avatar.name = "avatar" + std::to_string(n);
        // n counts from 1: avatar 5 gets column 1 and row 1, the middle of the second row, at y =
        // 60 + 1.2 * 107 = 188.4.
        const int column = (n - 1) % 3, row = (n - 1) / 3;
        avatar.setPosition(app_._w + (column - 1) * kAvatarSide, 60 + row * 1.2 * kAvatarSide);
        avatar.addTouchListener([this, n, &avatar](const tessel::TouchEvent& e) {
            auto* stage = avatar.stage();
            if (!stage || closed_) return true;
            if (e.phase == tessel::TouchPhase::Began) {
                // Focus keeps the later phases of this touch coming here, even off the picture;
                // the bounds test at the end then drops a release outside it.
                stage->setFocus(&avatar, e.id);
            } else if (e.phase == tessel::TouchPhase::Moved && std::abs(e.y - e.yStart) > kScrollHandOver) {
                if (scroll_) scroll_->takeFocus(e);
            } else if (e.phase == tessel::TouchPhase::Ended || e.phase == tessel::TouchPhase::Cancelled) {
                stage->clearFocus(e.id);
                if (e.phase == tessel::TouchPhase::Ended && avatar.contentBounds().contains(e.x, e.y)) choose(n);
            }
            return true;
        });
    }

    NavBarOptions bar;
    bar.title = "Select Avatar";
    bar.logoNotRequired = true;
    bar.button = NavBarButton{.id = "back", .onRelease = [this](const ButtonEvent&) {
                                  close();
                                  return true;
                              }};
    app_.navBarModule.create(view(), bar);
}

void AvatarList::choose(int n) {
    if (closed_ || n < 1 || n > kAvatarCount) return;
    app_.SOUND.play("btnTap");
    app_.activityIndicator.play({.enableText = true, .text = "Loading"});
    // Kept for the failure path, which puts back both this mark and the counter. The counter goes
    // up before the copy because the target's name is made from it.
    const auto before = app_._isFromCrop;
    app_._isFromCrop = "Crop";
    const std::string target = temporaryPictureName(++app_._isFromCropCounter);
    const bool copied = tessel::files::copy(app_.engine.directories(), avatarResource(n), tessel::BaseDir::Resource, target,
                                            tessel::BaseDir::Documents);
    app_.activityIndicator.stop();
    if (!copied) {
        // Nothing was made: the form keeps the picture it shows.
        app_._isFromCrop = before;
        --app_._isFromCropCounter;
        app_.utility.showAlert("Wickora", kNotCopied, {"OK"});
        return;
    }
    close();
}

void AvatarList::close() {
    if (closed_) return;
    // Set before hideOverlay, so a hide that follows finds the list closed and does not call
    // onClose again.
    closed_ = true;
    app_.engine.scenes().hideOverlay();
    if (options_.onClose) options_.onClose();
}

void AvatarList::hide(const tessel::SceneEvent& event) {
    if (event.phase != tessel::SceneEvent::Phase::Will) return;
    scroll_ = nullptr;
    if (!closed_) {
        closed_ = true;
        if (options_.onClose) options_.onClose();
    }
}

void showAvatarList(App& app, AvatarListOptions options) {
    auto& scenes = app.engine.scenes();
    // The factory holds its own copy of the options and copies them into each list it makes, so it
    // can run more than once.
    scenes.registerScene(kAvatarListScene,
                         [&app, options = std::move(options)] { return std::make_unique<AvatarList>(app, options); });
    scenes.showOverlay(kAvatarListScene, tessel::SceneOptions{.isModal = true});
}

}  // namespace wickora
