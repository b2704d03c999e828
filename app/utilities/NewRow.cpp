/*
 * Builds a row of the games list and the title bar used above such lists. The row's constructor
 * does all the work once: it stacks a strip, a masked picture, a text shrunk to fit and an icon,
 * placed around the group's centre, so the left end is at -width / 2 and the right end at width /
 * 2. The ids and the child pointers it keeps let a screen tell later which row was touched and
 * reach its parts.
 */
#include "utilities/NewRow.h"

#include "App.h"
#include "utilities/TransparentButton.h"
#include "utilities/downloadUserPhotos.h"

namespace wickora {

namespace {

struct RowIcon {
    const char* name;
    const char* file;
    double width, height;
};

constexpr RowIcon kIcons[] = {
    {"active", "assets/images/icon_play.png", 21, 18},
    {"challenge", "assets/images/EditScenes/challange_icon.png", 26, 47},
    {"waiting", "assets/images/timer.png", 26, 31},
};

const RowIcon& iconFor(const std::string& name) {
    for (const auto& i : kIcons)
        if (name == i.name) return i;
    return kIcons[0];  // an unknown kind plays like a match
}

constexpr double kTextWrap = 0.6;   // of the content width
constexpr double kPhotoLeft = 30;   // the picture's centre from the row's left end
constexpr double kTextLeft = 60;    // the text's left edge from the row's left end
constexpr double kIconHeightAt = 0.3;

}  // namespace

NewRow::NewRow(App& app, const NewRowOptions& options) : rowId_(options.id), matchId_(options.objectId) {
    // This width places the parts, while the text below wraps at a share of app._W, whatever width
    // the options give.
    const double width = options.width.value_or(app._W), height = options.height;
    auto& strip = add<TransparentButton>(app, TransparentButtonOptions{.width = width, .height = height});
    strip.setBackgroundColor(tessel::Color::white(0.1));

    auto& picture = add<tessel::Group>();
    PhotoRequest request;
    // The type checks keep a null or numeric field from throwing in get; the request then keeps
    // its default for that field.
    if (options.image.contains("url") && options.image["url"].is_string())
        request.fileURL = options.image["url"].get<std::string>();
    if (options.image.contains("name") && options.image["name"].is_string())
        request.photoName = options.image["name"].get<std::string>();
    request.photoTag = options.photoTag;
    request.size = kPhotoSize;
    auto photo = getUserPhoto(app, std::move(request));
    // The raw pointer has to be taken before the insert, since the move leaves photo empty.
    photo_ = photo.get();
    picture.insert(std::move(photo));
    picture.setMask(tessel::Mask{.file = "assets/masks/avatarMask.png", .xScale = 0.5, .yScale = 0.5});
    // 60 scaled by 0.75 gives a picture 45 across, just inside the default row height of 46.
    picture.setScale(kPhotoScale, kPhotoScale);
    picture.setPosition(-width / 2 + kPhotoLeft, 0);

    auto& text = add<tessel::Text>(app.engine.textMeasurer(), options.text, tessel::TextStyle{.font = options.font.empty() ? app.FONT1 : options.font,
                                                                  .fontSize = options.fontSize,
                                                                  .wrapWidth = app._W * kTextWrap,
                                                                  .align = tessel::TextAlign::Left});
    // The loop below takes one point off the font at a time until the wrapped text is at most 80
    // high. The size test ends it for a text that never fits: from 14 it stops at 1.
    text.setColor(tessel::Color::white());
    while (text.height() > kMaxTextHeight && text.style().fontSize > 1) text.setFontSize(text.style().fontSize - 1);
    text.setAnchor(0, 0.5);
    text.setPosition(-width / 2 + kTextLeft, 0);
    text.name = "rowText";
    text_ = &text;

    const RowIcon& kind = iconFor(options.icon);
    auto& icon = add<tessel::Image>(app.engine.directories(), kind.file, tessel::BaseDir::Resource, kind.width, kind.height);
    // With the default height of 46 the icon's y is -23 + 13.8 = -9.2, a little above the row's
    // middle.
    icon.setPosition(width / 2 - kIconFromRight, -height / 2 + height * kIconHeightAt);
    icon.name = std::string("rowIcon:") + kind.name;
    icon_ = &icon;
}

// The parent holds the bar, and the returned reference lets the caller position it. The title is
// never moved, so it stays at the bar's origin, on the strip's centre.
tessel::Group& NewTitleBar(App& app, tessel::Group& parent, const NewTitleBarOptions& options) {
    auto& bar = parent.add<tessel::Group>();
    auto& strip = bar.add<TransparentButton>(app, TransparentButtonOptions{.height = kTitleBarHeight});
    strip.setBackgroundColor(tessel::Color{0, 0, 0, 0.3});
    auto& title = bar.add<tessel::Text>(app.engine.textMeasurer(), options.text, tessel::TextStyle{.font = app.FONT1, .fontSize = 14});
    title.setColor(tessel::Color::white());
    bar.name = "titleBar";
    return bar;
}

}  // namespace wickora
