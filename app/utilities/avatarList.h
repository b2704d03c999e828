#pragma once
// The avatar list overlay "utilities.avatarList": the 14 built-in avatars in a scrolling grid of
// three columns. A touched avatar is copied out as the next temporary picture.
#include <functional>

#include "scene/SceneManager.h"

namespace tessel {
class ScrollView;
}

namespace wickora {

class App;

inline constexpr const char* kAvatarListScene = "utilities.avatarList";

struct AvatarListOptions {
    std::function<void()> onClose;  // however the list closes
};

class AvatarList final : public tessel::Scene {
public:
    static constexpr double kAvatarSide = 107;
    static constexpr double kTop = 33;
    static constexpr const char* kNotCopied = "Opps, We could not use this avatar right now. Please try again.";
    AvatarList(App& app, AvatarListOptions options) : app_(app), options_(std::move(options)) {}
    void create(const tessel::SceneEvent& event) override;
    void hide(const tessel::SceneEvent& event) override;

    // What a touch that ends on avatar n (1 to 14) does.
    void choose(int n);

private:
    void close();

    App& app_;
    AvatarListOptions options_;
    tessel::ScrollView* scroll_ = nullptr;
    bool closed_ = false;
};

void showAvatarList(App& app, AvatarListOptions options);

}  // namespace wickora
