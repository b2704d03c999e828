#pragma once
// The picture at the top of the sign-up and profile form: the player's picture (or the default
// avatar) in its ring, and, when touched, a panel offering a built-in avatar, the camera or the
// photo library. A new picture is written as a temporary file in the documents directory; the
// form renames it to "userPicture.png" when it saves.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "display/Group.h"
#include "display/Image.h"
#include "native/NativeUI.h"

namespace wickora {

class App;
class Panel;

inline constexpr const char* kUserPicture = "userPicture.png";
// Where a picked photo waits in the temporary directory while the crop screen shows it.
inline constexpr const char* kPickedPicture = "pickedPicture";
inline constexpr int kAvatarCount = 14;

// "temporaryPicture.png" for counters up to 1, else "temporaryPicture<n>.png".
std::string temporaryPictureName(int counter);
// Avatar n (1 to 14): the picture shown, and the copy of its data that is written out.
std::string avatarPicture(int n);
std::string avatarResource(int n);

// A picked file the crop screen can take: nothing, or the alert that tells why not.
std::optional<std::string> pickedPictureProblem(const tessel::Directories& dirs, const std::string& file,
                                                tessel::BaseDir dir);

struct DisplayPictureOptions {
    std::string fromScene = "Signup";  // or "Profile"
    std::function<void(bool show)> callHideShow;
    // The crop screen or the avatar list has closed (with or without a picture).
    std::function<void()> onOverlayEnded;
    tessel::Group* panelParent = nullptr;  // where the panel slides; this group when absent
};

class DisplayPicture final : public tessel::Group {
public:
    static constexpr double kSide = 118;
    static constexpr const char* kNoCamera =
        "Opps, We could not find camera on your device you can also add your picture from gallery.";
    static constexpr const char* kTooLarge =
        "This picture is too large. Please choose a picture of at most 20 MB and 8192 x 8192 pixels.";
    static constexpr const char* kNotAPicture = "This file is not a picture. Please choose a PNG or JPEG picture.";

    DisplayPicture(App& app, DisplayPictureOptions options);
    ~DisplayPicture() override;

    // 0: the player's current picture, 1: the current temporary picture, 2: the default avatar.
    int checkForImageNumber() const { return choice_; }
    // Shows the current temporary picture once one has been made.
    void renewSlideView();
    void cleanUp();

    void openPanel();
    void choose(const std::string& buttonId);  // what a panel button does, after closing it

private:
    void showPicture(const std::string& file, tessel::BaseDir dir);
    void pick(tessel::PictureSource source);
    void onPicked(const tessel::PickedPicture& picked);
    void hideFields();  // an overlay is about to cover the form

    App& app_;
    DisplayPictureOptions options_;
    tessel::Group* pictureGroup_ = nullptr;
    std::weak_ptr<tessel::DisplayObject> picture_;
    std::shared_ptr<Panel> panel_;
    bool touchable_ = true;
    int choice_ = 2;
};

}  // namespace wickora
