#pragma once
// The translucent body behind list rows and form fields: either an outlined box, or a strip
// with a line directly above and below it.
#include <optional>
#include <string>

#include "display/Group.h"
#include "display/Shapes.h"

namespace wickora {

class App;

struct TransparentButtonOptions {
    std::optional<double> width;  // the content width when absent
    double height = 33;
    double borderWidth = 1;
    bool isButton = false;  // true: outlined box; false: strip with upper and bottom lines
    tessel::Paint gradient = tessel::Gradient{tessel::Color::white(0.8), tessel::Color::white(0.8), tessel::GradientDirection::Up};
    std::string id = "button";  // accepted, not used
};

class TransparentButton final : public tessel::Group {
public:
    TransparentButton(App& app, const TransparentButtonOptions& options);

    void setBackgroundColor(tessel::Color color);
    // The stroke of the box, or both lines of the strip.
    void setBorderColor(const tessel::Paint& paint);

    tessel::Rect& rect() { return *rect_; }            // the body, centred on the origin
    tessel::Rect* upperLine() { return upperLine_; }   // strip only
    tessel::Rect* bottomLine() { return bottomLine_; } // strip only

private:
    tessel::Rect* rect_ = nullptr;
    tessel::Rect* upperLine_ = nullptr;
    tessel::Rect* bottomLine_ = nullptr;
};

}  // namespace wickora
