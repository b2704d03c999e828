#pragma once
// The opponent card of the random search: a default avatar circled by a magnifier beside
// "Searching an opponent.", replaced by the opponent's avatar, name and flag once one is found.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "display/Group.h"
#include "display/Image.h"
#include "display/Text.h"

namespace wickora {

class App;
using Json = nlohmann::json;

// A player's round badge with an optional name and flag, centred on its origin.
struct BadgeRequest {
    std::optional<std::string> name;
    std::optional<std::string> flag;  // country name
    std::optional<Json> image;        // picture record (name, url)
    int photoTag = 1;
    double size = 118;
    double scale = 0.6;
    double nameY = 80;
};
// Until the shared circled avatar lands this draws the backdrop, default picture, mask and ring.
tessel::Group& addPlayerBadge(App& app, tessel::Group& parent, const BadgeRequest& request);

class OpponentPhoto final : public tessel::Group {
public:
    static constexpr const char* kSearchingText = "Searching an opponent.";
    static constexpr double kTurnMs = 1000;
    static constexpr double kFadeMs = 200;

    explicit OpponentPhoto(App& app);

    void start();
    void stop();
    void hide(std::function<void()> onDone = {});
    // While on, the placeholder's pictures and text are read between frames before they show.
    void readAhead(bool on);
    // The opponent of the match (by the player keys) in place of the placeholder.
    void update(const Json& match);

    tessel::Text& text() { return *text_; }
    tessel::Group& placeholder() { return *placeholder_; }
    tessel::Group* opponent() { return opponent_; }
    bool isCircling() const { return circling_; }

private:
    void turnOnce();
    App& app_;
    tessel::Group* placeholder_ = nullptr;
    tessel::Image* avatar_ = nullptr;
    tessel::Group* holder_ = nullptr;  // turns the magnifier around the avatar
    tessel::Image* magnifier_ = nullptr;
    tessel::Text* text_ = nullptr;
    tessel::Group* opponent_ = nullptr;
    bool circling_ = false;
};

}  // namespace wickora
