#pragma once
// The framed box around a question or a prompt card: a soft shadow frame and a white-bordered
// translucent box, 300 wide, centred on the content's horizontal centre.
#include <string>

#include "display/Group.h"
#include "display/Shapes.h"
#include "utilities/TransparentButton.h"

namespace wickora {

class App;

struct WhiteBoxAreaOptions {
    std::string id = "box";
    double height = 152;
    // A width is accepted by callers but the box is always kBoxWidth wide.
};

class WhiteBoxArea final : public tessel::Group {
public:
    static constexpr double kBoxWidth = 300;
    WhiteBoxArea(App& app, const WhiteBoxAreaOptions& options = {});

    tessel::Rect& shodow() { return *shodow_; }
    TransparentButton& rect() { return *rect_; }

private:
    tessel::Rect* shodow_ = nullptr;
    TransparentButton* rect_ = nullptr;
};

}  // namespace wickora
