#pragma once
// The app's standard player badge: the player's picture cut to a circle inside a ring, with an
// optional name under it and an optional country flag. Centred on its origin.
#include <memory>
#include <optional>
#include <string>

#include "display/Group.h"
#include "display/Image.h"
#include "display/Text.h"
#include "utilities/downloadUserPhotos.h"

namespace wickora {

class App;

struct AvatarLabel {
    std::optional<std::string> name;
    std::optional<std::string> flag;  // a country name
    double nameX = 0, nameY = 80;
    double flagX = 0;
    std::optional<double> flagY;  // 105 with a name, else 80
};

struct AvatarPhoto {
    PhotoRequest photo;
    double scale = 0.6;
};

class CircledAvatar final : public tessel::Group {
public:
    static constexpr double kSide = 118;
    static constexpr std::size_t kNameLength = 15;
    CircledAvatar(App& app, const AvatarLabel& label, AvatarPhoto request);

    // Shows the text as the name when the badge was made with one.
    void setText(const std::string& text);

    tessel::Text* name() const { return name_; }
    PhotoPlaceholder* photo() const { return photo_; }
    tessel::Image* flag() const { return flag_; }

private:
    tessel::Text* name_ = nullptr;
    PhotoPlaceholder* photo_ = nullptr;
    tessel::Image* flag_ = nullptr;
};

}  // namespace wickora
