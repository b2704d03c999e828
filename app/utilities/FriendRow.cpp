/*
 * Keeps a list of user records and a table view in step, with the record at an index belonging to
 * the row at that index. show(), clear() and remove() change both sides together. The table calls
 * back with a row index, either to have the row drawn from its record or to report a touch, so the
 * list must already be right when rows are inserted or drawn again.
 */
#include "utilities/FriendRow.h"

#include <algorithm>

#include "App.h"
#include "display/Image.h"
#include "utilities/CircledAvatar.h"
#include "utilities/TransparentButton.h"
#include "utilities/countryList.h"
#include "utilities/records.h"
#include "widget/TableView.h"

namespace wickora {

namespace {

// Strips start at the top of their row and are lower than its 61, which leaves a gap of 6 before
// the next one.
constexpr double kStripHeight = 55;
constexpr double kAvatarScale = 0.45;  // 53.1 across
constexpr double kFlagSide = 38;
constexpr double kNameMaxHeight = 50;
constexpr double kIconRight = 20;  // from the row's right end to the icon's centre

}  // namespace

FriendTable::FriendTable(App& app, FriendTableOptions options) : app_(app), options_(std::move(options)) {
    tessel::TableViewOptions table;
    table.left = 0;
    table.top = options_.top;
    table.width = app_._W;
    table.height = app_._H - options_.top;
    table.hideBackground = true;
    table.noLines = true;
    table.onRowRender = [this](const tessel::TableRowRenderEvent& e) {
        const auto i = static_cast<std::size_t>(e.index);
        // A row without a record is left blank instead of reading past the end of the list.
        if (i < users_.size()) drawRow(e.row, e.width, users_[i]);
    };
    table.onRowTouch = [this](const tessel::TableRowTouchEvent& e) {
        using Phase = tessel::TableRowTouchEvent::Phase;
        // Other touch phases are ignored, and a negative index is refused before the cast below
        // would turn it into a huge number.
        if ((e.phase != Phase::Release && e.phase != Phase::Tap) || e.index < 0) return;
        const auto i = static_cast<std::size_t>(e.index);
        if (i >= users_.size() || !options_.onPress) return;
        const Json user = users_[i];  // the press may change the rows
        options_.onPress(user);
    };
    table_ = &add<tessel::TableView>(app_.engine.runtime(), table);
}

void FriendTable::show(const Json& users) {
    // The old rows go first, so a value that is not an array leaves the table empty. Records
    // without a text objectId are dropped before rows are made: of three records with the second
    // lacking one, the first and third become rows 0 and 1.
    clear();
    if (users.is_array())
        for (const auto& user : users)
            if (user.is_object() && user.contains("objectId") && user.at("objectId").is_string()) users_.push_back(user);
    // Rows are inserted only once the list is complete, so a row drawn during insertion finds its
    // record.
    for (std::size_t i = 0; i < users_.size(); ++i)
        table_->insertRow({.height = kRowHeight,
                           .rowColorDefault = tessel::Color::clear(),
                           .rowColorOver = tessel::Color::clear(),
                           .lineColor = tessel::Color::clear()});
    table_->layoutNow();
}

void FriendTable::clear() {
    users_.clear();
    table_->deleteAllRows();
    table_->layoutNow();
}

bool FriendTable::remove(const std::string& objectId) {
    // show() lets in only records whose objectId is text; with another type value() would throw
    // here.
    auto it = std::find_if(users_.begin(), users_.end(), [&](const Json& u) { return u.value("objectId", "") == objectId; });
    if (it == users_.end()) return false;
    // The index is worked out before the erase, which invalidates the iterator.
    const int index = static_cast<int>(it - users_.begin());
    users_.erase(it);
    table_->deleteRow(index);
    redraw();  // the rows below moved up a place
    return true;
}

void FriendTable::redraw() {
    table_->reloadData();
    table_->layoutNow();
}

void FriendTable::drawRow(tessel::Group& row, double width, const Json& user) {
    const double midY = kStripHeight / 2;
    auto& strip = row.add<TransparentButton>(app_, TransparentButtonOptions{.width = width, .height = kStripHeight});
    strip.setBackgroundColor(tessel::Color::black(0.1));
    strip.setPosition(width / 2, midY);

    // A missing or malformed image becomes an empty object, so the lookups below find no address
    // and the photo name falls back to "guest".
    const Json& image = user.contains("image") && user.at("image").is_object() ? user.at("image") : Json::object();
    auto& picture = row.add<CircledAvatar>(
        app_, AvatarLabel{},
        AvatarPhoto{.photo = PhotoRequest{.fileURL = records::textField(image, "url"),
                                          .photoTag = records::photoTag(user),
                                          .photoName = records::textField(image, "name").value_or("guest"),
                                          .size = CircledAvatar::kSide},
                    .scale = kAvatarScale});
    const double side = CircledAvatar::kSide * kAvatarScale;
    // The picture is placed by its centre: 53.1 across with a margin of 10, it is centred on 36.55
    // and ends at 63.1, so the text starts at 73.1.
    picture.setPosition(10 + side / 2, midY);
    const double textLeft = 10 + side + 10;

    auto& label = row.add<tessel::Text>(app_.engine.textMeasurer(), trimText(records::displayName(user), 20),
                                       tessel::TextStyle{.font = app_.FONT1, .fontSize = 16});
    label.setColor(tessel::Color::white());
    app_.utility.stringFontSize(label, kNameMaxHeight);
    // Anchored at the middle of its left edge, the name keeps its start and its centre line at
    // 15.25 whatever its size.
    label.setAnchor(0, 0.5);
    label.setPosition(textLeft, kRowHeight / 4);

    auto& flag = row.add<tessel::Image>(app_.engine.directories(), flagPicture(records::countryName(user)),
                                        tessel::BaseDir::Resource, kFlagSide, kFlagSide);
    flag.setAnchor(0, 0);
    // The flag's top lies 4 above the bottom of the name, so it follows the name's height: a name
    // 20 high ends at 25.25 and the flag starts at 21.25.
    flag.setPosition(textLeft, label.y() + label.height() / 2 - 4);

    // This binds to the caller's object without a copy, so the callback must return something that
    // outlasts the drawing, as the friendIcons constants do.
    const FriendRowIcon& icon = options_.icon ? options_.icon() : friendIcons::challenge;
    auto& mark = row.add<tessel::Image>(app_.engine.directories(), icon.file, tessel::BaseDir::Resource, icon.width,
                                        icon.height);
    mark.id = "rowIcon";
    // Placing icons by their centre lines up the different widths, 20 to 23, in one column.
    mark.setPosition(width - kIconRight, midY);
}

}  // namespace wickora
