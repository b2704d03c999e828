#pragma once
// The crop screen, an overlay: the picked photo on a white 320 x 320 square under a frame; one
// finger moves it, two pinch-zoom it, "Rotate" turns it by 90 degrees, "Crop" writes what the
// frame shows as the next temporary picture, "Cross" leaves without one.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "display/Group.h"
#include "scene/SceneManager.h"

namespace wickora {

class App;

inline constexpr const char* kCropScene = "Crop";

struct CropOptions {
    std::string pictureFile;  // in the temporary directory
    std::function<void()> onClose;  // however the screen closes
};

class Crop final : public tessel::Scene {
public:
    static constexpr double kSide = 320;
    Crop(App& app, CropOptions options) : app_(app), options_(std::move(options)) {}
    void create(const tessel::SceneEvent& event) override;
    void hide(const tessel::SceneEvent& event) override;

    tessel::DisplayObject* picture() const { return picture_.lock().get(); }
    // Writes the framed square as the next temporary picture; false (and a console line) when
    // it could not be written.
    bool makePicture();

private:
    bool onTouch(const tessel::TouchEvent& e);
    void press(const std::string& id);
    void close();
    void endGesture();
    void addBottomBar();

    App& app_;
    CropOptions options_;
    tessel::Group* cropGroup_ = nullptr;
    std::weak_ptr<tessel::DisplayObject> picture_;
    std::string pictureFile_;
    tessel::BaseDir pictureDir_ = tessel::BaseDir::Temporary;
    struct Finger {
        int id = 0;
        double x = 0, y = 0;
    };
    // The running gesture: its fingers (one moves, two pinch), where the picture was at its start.
    std::vector<Finger> fingers_;
    double startX_ = 0, startY_ = 0;
    double notedDistance_ = 0, notedScale_ = 1;
    bool closed_ = false;
};

void showCrop(App& app, CropOptions options);

}  // namespace wickora
