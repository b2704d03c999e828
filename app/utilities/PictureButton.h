#pragma once
// A button that is one picture, shown at 0.7 alpha while pressed; released over itself, it calls
// onRelease. The driver finds it by id.
#include <functional>
#include <string>

#include "display/Group.h"
#include "display/Image.h"

namespace wickora {

class App;

tessel::Image& addPictureButton(App& app, tessel::Group& parent, const std::string& file, const std::string& id,
                                double width, double height, std::function<void()> onRelease);

}  // namespace wickora
