/*
 * Walks the stage's display tree and gives two views of it: a flat list of what shows, clipped to
 * the screen and to containers, and a full JSON tree that keeps hidden objects too. visible()
 * feeds visibleTexts() and, through it, showsText(), while the topmost searches take a list the
 * caller already holds, so several of them can work on one snapshot. treeText() prints from the
 * JSON that tree() builds, not from the objects. visible() and tree() walk the live tree on every
 * call and cache nothing. List entries hold raw object pointers, so a list must not outlive the
 * objects in it.
 */
#include "automation/ScreenReader.h"

#include <cmath>
#include <sstream>

namespace tessel::headless {

namespace {

std::string trimmed(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Boxes that do not overlap give an inverted result: x ranges 0..10 and 20..30 yield xMin 20, xMax
// 10. Further intersections only raise the minimum and lower the maximum, so such a result stays
// empty all the way down a subtree.
Bounds intersect(const Bounds& a, const Bounds& b) {
    return Bounds{std::max(a.xMin, b.xMin), std::max(a.yMin, b.yMin), std::min(a.xMax, b.xMax), std::min(a.yMax, b.yMax)};
}

bool isEmpty(const Bounds& b) { return b.xMax <= b.xMin || b.yMax <= b.yMin; }

// What part of the content area the screen shows (letterboxing may show more or less).
Bounds screenInContent(const Stage& stage) {
    const ContentArea& a = stage.area();
    double s = a.scale();
    // Inverts pixel = content * scale + offset for each edge. With scale 2, offsetX 40 and
    // pixelWidth 800, the screen spans content x from -20 to 380.
    return Bounds{-a.offsetX() / s, -a.offsetY() / s, (a.pixelWidth - a.offsetX()) / s, (a.pixelHeight - a.offsetY()) / s};
}

const Group* asGroup(const DisplayObject& obj) {
    auto k = obj.kind();
    return k == DisplayObject::Kind::Group || k == DisplayObject::Kind::Container ? static_cast<const Group*>(&obj)
                                                                                    : nullptr;
}

// Depth first, parent before children, which makes the list's order the drawing order. The clip is
// passed by value, so narrowing it for one container leaves that container's siblings untouched.
void collect(DisplayObject& obj, Bounds clip, std::vector<VisibleObject>& out) {
    // Returning here drops the whole subtree, so children of a hidden object are not listed even
    // when they are visible themselves.
    if (!obj.isVisible() || obj.alpha() <= 0) return;
    Bounds b = obj.contentBounds();
    // Only a Container clips its children; a plain Group passes on the clip it was given.
    if (obj.kind() == DisplayObject::Kind::Container) clip = intersect(clip, b);
    Bounds shown = intersect(b, clip);
    // Zero-size groups still hold children that show (a group's bounds follow its children).
    if (!isEmpty(shown)) out.push_back(VisibleObject{&obj, shown, out.size()});
    if (auto* g = asGroup(obj)) {
        for (auto& child : g->children()) collect(*child, clip, out);
    }
}

double round1(double v) { return std::round(v * 10) / 10; }

nlohmann::json boundsJson(const Bounds& b) {
    return {{"x", round1(b.xMin)}, {"y", round1(b.yMin)}, {"w", round1(b.width())}, {"h", round1(b.height())}};
}

// The parentShown flag carries hiding downwards, so every descendant of a hidden object is marked
// too. Clipping plays no part: an object outside the screen is not marked hidden.
nlohmann::json nodeJson(const DisplayObject& obj, bool parentShown) {
    bool shown = parentShown && obj.isVisible() && obj.alpha() > 0;
    nlohmann::json n = {{"kind", kindName(obj.kind())}, {"bounds", boundsJson(obj.contentBounds())}};
    if (!obj.id.empty()) n["id"] = obj.id;
    if (!obj.name.empty()) n["name"] = obj.name;
    if (obj.kind() == DisplayObject::Kind::Text) n["text"] = static_cast<const Text&>(obj).text();
    if (!shown) n["hidden"] = true;
    if (obj.alpha() < 1) n["alpha"] = round1(obj.alpha());
    if (auto* g = asGroup(obj); g && g->numChildren() > 0) {
        auto& kids = n["children"] = nlohmann::json::array();
        for (auto& c : g->children()) kids.push_back(nodeJson(*c, shown));
    }
    return n;
}

void nodeText(const nlohmann::json& n, int depth, std::ostringstream& out) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << n["kind"].get<std::string>();
    if (n.contains("id")) out << " id=" << n["id"].get<std::string>();
    if (n.contains("name")) out << " name=" << n["name"].get<std::string>();
    // Dumping the text as a JSON string adds quotes and escapes line breaks, which keeps each node
    // on one output line.
    if (n.contains("text")) out << " " << nlohmann::json(n["text"]).dump();
    auto& b = n["bounds"];
    auto num = [](const nlohmann::json& v) {
        std::ostringstream s;
        s << v.get<double>();  // 60 rather than 60.0
        return s.str();
    };
    out << " [" << num(b["x"]) << "," << num(b["y"]) << " " << num(b["w"]) << "x" << num(b["h"]) << "]";
    if (n.contains("hidden")) out << " hidden";
    out << '\n';
    if (n.contains("children"))
        for (auto& c : n["children"]) nodeText(c, depth + 1, out);
}

}  // namespace

const char* kindName(DisplayObject::Kind k) {
    switch (k) {
        case DisplayObject::Kind::Group: return "Group";
        case DisplayObject::Kind::Rect: return "Rect";
        case DisplayObject::Kind::Circle: return "Circle";
        case DisplayObject::Kind::Line: return "Line";
        case DisplayObject::Kind::Text: return "Text";
        case DisplayObject::Kind::Image: return "Image";
        case DisplayObject::Kind::Sprite: return "Sprite";
        case DisplayObject::Kind::Container: return "Container";
    }
    // Reached only by a value that is none of the kinds above.
    return "Object";
}

std::string describe(const DisplayObject& obj) {
    std::string d = kindName(obj.kind());
    if (!obj.id.empty()) d += " id=" + obj.id;
    if (!obj.name.empty()) d += " name=" + obj.name;
    if (obj.kind() == DisplayObject::Kind::Text) d += " " + nlohmann::json(static_cast<const Text&>(obj).text()).dump();
    return d;
}

std::vector<VisibleObject> ScreenReader::visible() const {
    std::vector<VisibleObject> out;
    collect(stage_.root(), screenInContent(stage_), out);
    return out;
}

std::vector<std::string> ScreenReader::visibleTexts() const {
    std::vector<std::string> out;
    for (auto& v : visible())
        if (v.object->kind() == DisplayObject::Kind::Text) {
            const auto& t = static_cast<const Text&>(*v.object).text();
            // Blank texts are skipped, but the others are returned untrimmed, as the object holds
            // them.
            if (!trimmed(t).empty()) out.push_back(t);
        }
    return out;
}

// The search runs from the back, so the list must be in drawing order as visible() returns it. The
// result points into `objects` and is valid only while that vector lives unchanged.
const VisibleObject* ScreenReader::topmostText(const std::vector<VisibleObject>& objects, const std::string& text) const {
    std::string want = trimmed(text);
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (it->object->kind() == DisplayObject::Kind::Text && trimmed(static_cast<const Text&>(*it->object).text()) == want)
            return &*it;
    return nullptr;
}

// Id and name count equally: an object matching by name wins over one matching by id that lies
// below it.
const VisibleObject* ScreenReader::topmostWithId(const std::vector<VisibleObject>& objects, const std::string& id) const {
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (it->object->id == id || it->object->name == id) return &*it;
    return nullptr;
}

// The match is case-sensitive and must fall within a single Text; words spread over two objects
// are not found.
bool ScreenReader::showsText(const std::string& part) const {
    for (auto& t : visibleTexts())
        if (t.find(part) != std::string::npos) return true;
    return false;
}

nlohmann::json ScreenReader::tree() const { return nodeJson(stage_.root(), true); }

std::string ScreenReader::treeText() const {
    std::ostringstream out;
    nodeText(tree(), 0, out);
    return out.str();
}

}  // namespace tessel::headless
