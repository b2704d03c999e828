#pragma once
// The players of the friends and search screens: a table of rows 61 high, each a translucent
// strip with the circled picture, the name with the country flag under it, and the row's action
// icon at the right end. A touch that ends as a release or a tap anywhere on a row presses it.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "display/Group.h"

namespace tessel {
class TableView;
}

namespace wickora {

class App;
using Json = nlohmann::json;

struct FriendRowIcon {
    std::string file;
    double width = 0, height = 0;
};

namespace friendIcons {
inline const FriendRowIcon challenge{"assets/images/EditScenes/challange_icon.png", 20, 32};
inline const FriendRowIcon remove{"assets/images/EditScenes/delete.png", 23, 30};
inline const FriendRowIcon add{"assets/images/EditScenes/add_icon.png", 23, 23};
}  // namespace friendIcons

struct FriendTableOptions {
    double top = 0;  // the table runs from here to the bottom of the content
    std::function<const FriendRowIcon&()> icon;  // asked at every drawing of a row
    std::function<void(const Json& user)> onPress;
};

class FriendTable final : public tessel::Group {
public:
    static constexpr double kRowHeight = 61;
    FriendTable(App& app, FriendTableOptions options);

    // One row per user record with an object id, in the list's order, replacing the rows shown.
    void show(const Json& users);
    void clear();
    // Removes the user's row; false when no row shows that user.
    bool remove(const std::string& objectId);
    // Draws every row again (its icon may have changed).
    void redraw();

    const std::vector<Json>& users() const { return users_; }
    tessel::TableView* table() const { return table_; }

private:
    void drawRow(tessel::Group& row, double width, const Json& user);

    App& app_;
    FriendTableOptions options_;
    std::vector<Json> users_;
    tessel::TableView* table_ = nullptr;
};

}  // namespace wickora
