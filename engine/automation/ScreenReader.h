#pragma once
// Reads the display tree as a user sees it: which texts and objects are visible (shown, not fully
// transparent, inside the screen and their clipping containers), in drawing order, topmost last.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "display/Stage.h"
#include "display/Text.h"

namespace tessel::headless {

struct VisibleObject {
    DisplayObject* object = nullptr;
    Bounds bounds;       // content units, clipped to what shows
    std::size_t order;   // drawing order: later is above
};

class ScreenReader {
public:
    explicit ScreenReader(Stage& stage) : stage_(stage) {}

    // Every visible object, drawing order.
    std::vector<VisibleObject> visible() const;
    std::vector<std::string> visibleTexts() const;
    // The topmost visible Text whose text is exactly `text` (surrounding blanks ignored).
    const VisibleObject* topmostText(const std::vector<VisibleObject>& objects, const std::string& text) const;
    // The topmost visible object whose id or name is `id`.
    const VisibleObject* topmostWithId(const std::vector<VisibleObject>& objects, const std::string& id) const;
    // True when some visible text contains `part`.
    bool showsText(const std::string& part) const;

    // The whole tree with bounds in content units (hidden objects marked).
    nlohmann::json tree() const;
    std::string treeText() const;

private:
    Stage& stage_;
};

// "Rect", "Text", ... for dumps and messages.
const char* kindName(DisplayObject::Kind k);
// A short description of an object: kind, id or name, text.
std::string describe(const DisplayObject& obj);

}  // namespace tessel::headless
