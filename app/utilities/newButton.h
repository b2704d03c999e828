#pragma once
// The app's push button: a gradient face with a white outline over a soft black shadow, a
// second face shown while pressed, and a centred white label. Touches go through the shared
// home-made button handling of the utilities.
#include <optional>
#include <string>

#include "display/Group.h"
#include "display/Shapes.h"
#include "display/Text.h"
#include "utilities/utilities.h"

namespace wickora {

class App;

struct NewButtonOptions {
    std::string id = "button";
    std::optional<std::string> label;
    std::optional<std::string> font;  // FONT1 when absent
    double fontSize = 18;
    std::optional<double> width;  // 0.9 x the content width when absent
    double height = 32;
    tessel::Paint fillDefault = tessel::Gradient{tessel::Color::rgb255(237, 57, 24), tessel::Color::rgb255(237, 116, 43),
                                                 tessel::GradientDirection::Up};
    tessel::Paint fillOver = tessel::Gradient{tessel::Color::rgb255(24, 104, 237), tessel::Color::rgb255(88, 151, 255),
                                              tessel::GradientDirection::Up};
    ButtonCallback onPress, onDrag, onRelease, onEvent;
};

class NewButton final : public tessel::Group {
public:
    NewButton(App& app, const NewButtonOptions& options);

    void setText(const std::string& label);
    void setTextColor(tessel::Color color);
    void setRectColor(tessel::Paint paint);  // the idle face

    tessel::Rect& rect() { return *rect_; }       // the idle face
    tessel::Rect& overRect() { return *over_; }   // the pressed face
    tessel::Text& text() { return *text_; }       // the label
    // The callbacks and looks handed to the touch handling; its id is the button's.
    HomeMadeButton& touchParts() { return parts_; }

private:
    bool onTouch(const tessel::TouchEvent& touch);
    App& app_;
    tessel::Rect* rect_ = nullptr;
    tessel::Rect* over_ = nullptr;
    tessel::Text* text_ = nullptr;
    HomeMadeButton parts_;
};

// The global `newButton`: makes buttons inside a parent group.
class NewButtonFactory {
public:
    explicit NewButtonFactory(App& app) : app_(app) {}
    NewButton& create(tessel::Group& parent, const NewButtonOptions& options = {});

private:
    App& app_;
};

}  // namespace wickora
