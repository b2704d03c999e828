#pragma once
// One player in the friends and search lists, 61 high: a translucent strip, the circled picture,
// the name with the country flag under it, and the row's action icon at the right end.
#include <string>

#include <nlohmann/json.hpp>

#include "display/Group.h"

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

inline constexpr double kFriendRowHeight = 61;

// Fills a table row with the user's strip, picture, name, flag and icon (row width `width`).
void drawFriendRow(App& app, tessel::Group& row, double width, const Json& user, const FriendRowIcon& icon);

}  // namespace wickora
