#pragma once
// The share preview: the match screen's capture fitted into a square with a translucent frame,
// saved as the picture that is shared, and slid into view from above.
#include <memory>
#include <optional>

#include "display/Group.h"

namespace wickora {

class App;

class SharingScreen final : public tessel::Group {
public:
    static constexpr const char* kCaptureFile = "matchStateScreen.png";
    static constexpr const char* kShareFile = "share.png";
    static constexpr double kFitSize = 280;

    // Builds the preview; `create` also writes the framed picture (false when it could not).
    explicit SharingScreen(App& app);
    static std::shared_ptr<SharingScreen> create(App& app, tessel::Group& parent);
    bool saved() const { return saved_; }

    // Slides in from `from` (-300) to `to` (an eighth of the content height).
    void showWithTrans(std::optional<double> from = {}, std::optional<double> to = {});
    // Slides back to the remembered start (-400 when none was given); `remove` drops it after.
    void hide(bool remove);

private:
    App& app_;
    std::optional<double> from_;
    bool saved_ = false;
};

}  // namespace wickora
