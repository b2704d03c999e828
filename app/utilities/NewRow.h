#pragma once
// One match of the games list as a row: the opponent's circled picture at the left, the row's
// text fitted beside it and an icon at the right end, on a faint strip. Also the list's title
// bar (NewTitleBar), which the history screen uses for its own heading too.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "display/Group.h"
#include "display/Image.h"
#include "display/Text.h"

namespace wickora {

class App;
class PhotoPlaceholder;

struct NewRowOptions {
    std::string id = "row";                 // decides the row's action on touch
    std::optional<std::string> objectId;    // the match id
    std::optional<double> width;            // the content width when absent
    double height = 46;
    std::string text = "text not found for this row";
    double fontSize = 14;
    std::string font;                       // FONT1 when empty
    nlohmann::json image = nlohmann::json::object();  // the opponent's picture record (url, name)
    int photoTag = 1;
    std::string icon = "active";            // "active", "challenge" or "waiting"
};

class NewRow final : public tessel::Group {
public:
    static constexpr double kPhotoSize = 60;
    static constexpr double kPhotoScale = 0.75;
    static constexpr double kMaxTextHeight = 80;
    static constexpr double kIconFromRight = 30;

    // Centred on its origin, like the strip it is drawn on.
    NewRow(App& app, const NewRowOptions& options);

    const std::string& rowId() const { return rowId_; }
    const std::optional<std::string>& matchId() const { return matchId_; }
    tessel::Text& text() const { return *text_; }
    tessel::Image& icon() const { return *icon_; }
    PhotoPlaceholder* photo() const { return photo_; }

private:
    std::string rowId_;
    std::optional<std::string> matchId_;
    tessel::Text* text_ = nullptr;
    tessel::Image* icon_ = nullptr;
    PhotoPlaceholder* photo_ = nullptr;
};

struct NewTitleBarOptions {
    std::string text = "No text";
};

// A full-width strip, 20 high, centred on its origin, with the title in its middle.
tessel::Group& NewTitleBar(App& app, tessel::Group& parent, const NewTitleBarOptions& options = {});
inline constexpr double kTitleBarHeight = 20;

}  // namespace wickora
