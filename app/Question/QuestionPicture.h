#pragma once
// The picture of a question: taken from the documents directory when a file of the picture's
// name is there, else downloaded once into it (the photo loader's cache rule for uploaded
// pictures). The name comes from the server, so only a plain file name is used as it is.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "display/Group.h"
#include "display/Image.h"

namespace wickora {

class App;

// Question pictures are cached in their own folder of the documents directory: players name
// their own photos, which live at the top of it, so no photo can pass for a question picture.
inline constexpr const char* kQuestionPictureFolder = "questionPictures";

// The cache file for a picture name, inside kQuestionPictureFolder: letters, digits, '.', '_'
// and '-' are kept, anything else becomes '_', and a leading '.' gets a prefix, so the name
// never leaves the folder.
std::string pictureCacheName(const std::string& name);

// Shows the picture of `file` ({name, url}) centred at (x, y) in `parent`, width x height, and
// calls onShown once it is on screen: at once from the cache, or when the download has ended
// well. A failed download shows nothing and calls nothing.
void loadQuestionPicture(App& app, tessel::Group& parent, const nlohmann::json& file, double x, double y,
                         double width, double height, std::function<void(tessel::Image&)> onShown);

}  // namespace wickora
