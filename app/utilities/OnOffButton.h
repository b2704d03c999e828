#pragma once
// The sound switch: an "on" and an "off" picture; a touch that ends on it flips the state and
// switches the app's sound with it.
#include <string>

#include "display/Group.h"
#include "display/Image.h"

namespace wickora {

class App;

struct OnOffButtonOptions {
    std::string onImageFile, offImageFile;
    double width = 0, height = 0;  // 0: the picture's natural size
};

class OnOffButton final : public tessel::Group {
public:
    OnOffButton(App& app, const OnOffButtonOptions& options);

    // 0 switches sound off, 1 on; any other value (also as text) changes nothing.
    void setState(int value);
    void setState(const std::string& value);
    int getState() const { return state; }
    int state = 1;

private:
    App& app_;
    tessel::Image* on_ = nullptr;
    tessel::Image* off_ = nullptr;
};

}  // namespace wickora
