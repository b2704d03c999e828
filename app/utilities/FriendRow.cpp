#include "utilities/FriendRow.h"

#include "App.h"
#include "display/Image.h"
#include "utilities/CircledAvatar.h"
#include "utilities/TransparentButton.h"
#include "utilities/countryList.h"
#include "utilities/records.h"

namespace wickora {

namespace {

constexpr double kStripHeight = 55;
constexpr double kAvatarScale = 0.45;  // 53.1 across
constexpr double kFlagSide = 38;
constexpr double kNameMaxHeight = 50;
constexpr double kIconRight = 20;  // from the row's right end to the icon's centre

}  // namespace

void drawFriendRow(App& app, tessel::Group& row, double width, const Json& user, const FriendRowIcon& icon) {
    const double midY = kStripHeight / 2;
    auto& strip = row.add<TransparentButton>(app, TransparentButtonOptions{.width = width, .height = kStripHeight});
    strip.setBackgroundColor(tessel::Color::black(0.1));
    strip.setPosition(width / 2, midY);

    const Json& image = user.contains("image") && user.at("image").is_object() ? user.at("image") : Json::object();
    auto& picture = row.add<CircledAvatar>(
        app, AvatarLabel{},
        AvatarPhoto{.photo = PhotoRequest{.fileURL = records::textField(image, "url"),
                                          .photoTag = records::photoTag(user),
                                          .photoName = records::textField(image, "name").value_or("guest"),
                                          .size = CircledAvatar::kSide},
                    .scale = kAvatarScale});
    const double side = CircledAvatar::kSide * kAvatarScale;
    picture.setPosition(10 + side / 2, midY);
    const double textLeft = 10 + side + 10;

    auto& name = row.add<tessel::Text>(trimText(records::displayName(user), 20),
                                       tessel::TextStyle{.font = app.FONT1, .fontSize = 16});
    name.setColor(tessel::Color::white());
    app.utility.stringFontSize(name, kNameMaxHeight);
    name.setAnchor(0, 0.5);
    name.setPosition(textLeft, kFriendRowHeight / 4);

    auto& flag = row.add<tessel::Image>(app.engine.directories(), flagPicture(records::countryName(user)),
                                        tessel::BaseDir::Resource, kFlagSide, kFlagSide);
    flag.setAnchor(0, 0);
    flag.setPosition(textLeft, name.y() + name.height() / 2 - 4);

    auto& mark = row.add<tessel::Image>(app.engine.directories(), icon.file, tessel::BaseDir::Resource, icon.width,
                                        icon.height);
    mark.id = "rowIcon";
    mark.setPosition(width - kIconRight, midY);
}

}  // namespace wickora
