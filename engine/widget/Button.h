#pragma once
// A push button: a default and an "over" face (pictures, or rectangles with a paint), an
// optional centred label. Its press is a PressTracker's: touch-down shows the over face, moving
// shows it only while the finger is inside, lifting inside releases. Callbacks get the phase;
// onEvent, when set, receives every phase instead of onPress/onDrag/onRelease.
#include <functional>
#include <string>

#include "display/Group.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "display/Text.h"
#include "widget/PressTracker.h"

namespace tessel {

class Button;

struct ButtonEvent {
    using Phase = PressPhase;
    Phase phase = Phase::Press;
    Button* target = nullptr;
    double x = 0, y = 0;  // content coordinates of the finger
    bool inside = true;   // the finger is within the button
};
using ButtonCallback = std::function<void(const ButtonEvent&)>;

struct ButtonOptions {
    std::string id = "button";
    double width = 200, height = 32;  // of the shape faces, or of the pictures (0: natural size)
    // Pictures; when defaultFile is empty the faces are rectangles.
    std::string defaultFile, overFile;
    BaseDir baseDir = BaseDir::Resource;
    Paint defaultFill = Color::grey(200);
    Paint overFill = Color::grey(150);
    Paint stroke;  // both shape faces
    double strokeWidth = 0;
    double cornerRadius = 0;
    double overAlpha = 1;  // alpha of the over face (a picture button without over picture dims to it)
    std::string label;
    TextStyle labelStyle{.font = "Ebrima", .fontSize = 18, .wrapWidth = 0, .fixedHeight = 0, .align = TextAlign::Center};
    Color labelColor = Color::white();
    Color labelOverColor = Color::white();
    ButtonCallback onPress, onDrag, onRelease, onEvent;
};

class Button : public Group {
public:
    Button(const TextMeasurer& texts, ButtonOptions options);  // shape faces only
    Button(const TextMeasurer& texts, const Directories& dirs, ButtonOptions options);

    void setLabel(std::string text);
    const std::string& label() const;
    Text& labelText() { return *label_; }
    DisplayObject& defaultFace() { return *default_; }
    DisplayObject& overFace() { return *over_; }
    void setDefaultFill(Paint p);  // shape faces
    void setOverFill(Paint p);
    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }
    bool isPressed() const { return press_.isPressed(); }

private:
    void build(const TextMeasurer& texts, const Directories* dirs);
    bool onTouch(const TouchEvent& e);
    void showOver(bool over);
    void fire(const PressStep& step, const TouchEvent& e);

    ButtonOptions options_;
    DisplayObject* default_ = nullptr;
    DisplayObject* over_ = nullptr;
    Text* label_ = nullptr;
    bool enabled_ = true;
    PressTracker press_;
};

}  // namespace tessel
