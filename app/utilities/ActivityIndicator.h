#pragma once
// The spinners (a sprite of the 88-frame indicator sheet) and the one busy indicator: a dimming
// cover over the whole content with a spinner and an optional caption. The busy indicator sits on
// the stage root above the scene layer, so it outlives screen changes and, while it plays, keeps
// every touch and tap from reaching the screen below.
#include <memory>
#include <string>
#include <vector>

#include "display/Group.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "display/Text.h"

namespace wickora {

class App;

// The sheet numbers of the frames named "1" to "88", in the numeric order of the names; the
// sheet stores them in the text order of the names.
std::vector<int> rotatingFrames(const tessel::ImageSheet& sheet);

class Spinner final : public tessel::Group {
public:
    static constexpr double kTurnMs = 2000;
    Spinner(App& app, std::shared_ptr<const tessel::ImageSheet> sheet, double scale);

    void play(double x = 0, double y = 0);
    void stop();
    // While on, a hidden sprite keeps the sheet read between frames, so the first frame of a
    // later play only copies its picture.
    void readAhead(bool on);
    bool isPlaying = false;
    tessel::Sprite* sprite() const { return sprite_; }

private:
    tessel::Sprite& makeSprite();
    App& app_;
    std::shared_ptr<const tessel::ImageSheet> sheet_;
    double scale_;
    tessel::Sprite* sprite_ = nullptr;
};

struct BusyOptions {
    std::string text = "Loading";
    std::string font;  // FONT1 when empty
    double fontSize = 22;
};

struct BusyPlayOptions {
    bool enableText = false;
    std::string text = "Loading";
};

class BusyIndicator {
public:
    BusyIndicator(App& app, std::shared_ptr<const tessel::ImageSheet> sheet, const BusyOptions& options);
    ~BusyIndicator();
    BusyIndicator(const BusyIndicator&) = delete;
    BusyIndicator& operator=(const BusyIndicator&) = delete;

    void play(const BusyPlayOptions& options = {});
    void stop();
    // For a wait that is about to come (see Spinner::readAhead); with a caption, the caption it
    // will show is laid out ahead too.
    void readAhead(bool on, const std::string& caption = "");
    void setText(const std::string& text);
    bool isPlaying = false;

    tessel::Rect& rect() { return *rect_; }   // the cover
    const Spinner& spinner() const { return *spinner_; }
    tessel::Text& text();                     // the caption
    const std::string& caption() const;
    bool captionShown() const;

private:
    std::weak_ptr<tessel::Group> group_;  // owned by the stage root
    tessel::Rect* rect_ = nullptr;
    Spinner* spinner_ = nullptr;
    // Made when first needed: measuring a text needs the fonts, which the splash does not.
    tessel::Text* text_ = nullptr;
    const tessel::TextMeasurer& measurer_;
    tessel::TextStyle captionStyle_;
    std::string captionText_;
    double cx_ = 0, cy_ = 0;
};

// The global `activityInModule`: loads the sheet once and makes spinners.
class ActivityIndicatorModule {
public:
    explicit ActivityIndicatorModule(App& app);
    Spinner& create(tessel::Group& parent);
    Spinner& newSmall(tessel::Group& parent);
    BusyIndicator newBig(const BusyOptions& options = {}) { return BusyIndicator(app_, sheet_, options); }

private:
    App& app_;
    std::shared_ptr<const tessel::ImageSheet> sheet_;  // null when the sheet could not be read
};

}  // namespace wickora
