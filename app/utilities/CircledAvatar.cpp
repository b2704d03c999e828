/*
 * Builds the badge once, in the constructor, from layers added in turn: a picture group cut by a
 * mask, the ring, then the name and the flag if the label asks for them. The class keeps plain
 * pointers to those children; the ones for name and flag stay null when that layer was not made.
 */
#include "utilities/CircledAvatar.h"

#include "App.h"

namespace wickora {

namespace {
// The constructor lowers the name's font from 20 one point at a time until the text is no higher
// than this, and stops at 1 so that the loop ends.
constexpr double kMaxNameHeight = 50;
}

CircledAvatar::CircledAvatar(App& app, const AvatarLabel& label, AvatarPhoto request) {
    const auto& dirs = app.engine.directories();
    const double scale = request.scale;

    auto& pictureGroup = add<tessel::Group>();
    pictureGroup.add<tessel::Image>(dirs, "assets/images/avatarBack.png", tessel::BaseDir::Resource, kSide, kSide);
    // The plain pointer is taken before the move, because the group takes over the object and
    // leaves photo empty.
    auto photo = getUserPhoto(app, std::move(request.photo));
    photo_ = photo.get();
    pictureGroup.insert(std::move(photo));
    pictureGroup.setMask(tessel::Mask{.file = "assets/masks/avatarMask.png"});
    pictureGroup.setScale(scale, scale);

    auto& ring = add<tessel::Image>(dirs, "assets/images/avatar.png", tessel::BaseDir::Resource, kSide, kSide);
    ring.setScale(scale, scale);

    if (label.name) {
        auto& text = add<tessel::Text>(app.engine.textMeasurer(), trimText(*label.name, kNameLength),
                                       tessel::TextStyle{.font = app.FONT1, .fontSize = 20, .align = tessel::TextAlign::Center});
        text.setColor(tessel::Color::white());
        while (text.height() > kMaxNameHeight && text.style().fontSize > 1) text.setFontSize(text.style().fontSize - 1);
        // Only the vertical offset is scaled: the default 80 at scale 0.6 puts the name at 48.
        text.setPosition(label.nameX, label.nameY * scale);
        name_ = &text;
    }
    if (label.flag) {
        const std::string file = "assets/images/countryList/flags/" + *label.flag + ".png";
        auto path = dirs.resolve(file, tessel::BaseDir::Resource);
        // A country without a picture file gets no flag.
        if (path && std::filesystem::exists(*path)) {
            auto& flag = add<tessel::Image>(dirs, file, tessel::BaseDir::Resource, 38, 38);
            flag.setAnchor(0.5, 0);
            flag.setPosition(label.flagX, label.flagY.value_or(label.name ? 105 : 80) * scale);
            flag_ = &flag;
        }
    }
}

// The text is set as given; the shortening and the fitting to the height belong to the
// constructor.
void CircledAvatar::setText(const std::string& text) {
    if (name_) name_->setText(text);
}

}  // namespace wickora
