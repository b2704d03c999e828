#include "render/DamageTracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "display/Group.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "display/Text.h"
#include "render/FontSystem.h"

namespace tessel::render {
namespace {

// More rectangles than this are drawn as their bounding box: one walk of the tree per frame
// stays cheap and Cairo's clip stays a short list.
constexpr int kMaxRects = 16;

}  // namespace

// FNV-1a over the bytes of everything that decides a leaf's pixels.
struct DamageTracker::Summary {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void num(double v) { bytes(&v, sizeof v); }
    void num(std::uint64_t v) { bytes(&v, sizeof v); }
    void text(const std::string& s) {
        num(static_cast<std::uint64_t>(s.size()));
        bytes(s.data(), s.size());
    }
    void matrix(const cairo_matrix_t& m) {
        for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}) num(v);
    }
    void color(const Color& c) {
        for (double v : {c.r, c.g, c.b, c.a}) num(v);
    }
};

// A picture file and the version of it the cache holds (re-read when it changes on disk).
void DamageTracker::addPicture(Summary& s, const std::string& file, BaseDir baseDir) {
    s.text(file);
    s.num(static_cast<std::uint64_t>(baseDir));
    const auto path = dirs_->resolve(file, baseDir);
    s.num(path ? pictures_->version(path->string(), scale_) : 0);
}

void DamageTracker::addPaint(Summary& s, const Paint& p) {
    s.num(static_cast<std::uint64_t>(p.index()));
    if (const auto* c = std::get_if<Color>(&p)) s.color(*c);
    if (const auto* g = std::get_if<Gradient>(&p)) {
        s.color(g->from);
        s.color(g->to);
        s.num(static_cast<std::uint64_t>(g->direction));
    }
    if (const auto* ip = std::get_if<ImagePaint>(&p)) addPicture(s, ip->file, ip->baseDir);
}

void DamageTracker::addOwn(Summary& s, const DisplayObject& o) {
    s.num(static_cast<std::uint64_t>(o.kind()));
    for (double v : {o.anchorX(), o.anchorY(), o.alpha()}) s.num(v);
    if (const auto& mask = o.mask()) {
        addPicture(s, mask->file, mask->baseDir);
        for (double v : {mask->xScale, mask->yScale, mask->x, mask->y}) s.num(v);
    }
    switch (o.kind()) {
    case DisplayObject::Kind::Group: break;
    case DisplayObject::Kind::Container: s.num(o.width()), s.num(o.height()); break;
    case DisplayObject::Kind::Rect: {
        const auto& r = static_cast<const Rect&>(o);
        for (double v : {r.width(), r.height(), r.cornerRadius(), r.strokeWidth()}) s.num(v);
        addPaint(s, r.fill());
        addPaint(s, r.stroke());
        break;
    }
    case DisplayObject::Kind::Circle: {
        const auto& c = static_cast<const Circle&>(o);
        s.num(c.radius());
        s.num(c.strokeWidth());
        addPaint(s, c.fill());
        addPaint(s, c.stroke());
        break;
    }
    case DisplayObject::Kind::Line: {
        const auto& l = static_cast<const Line&>(o);
        for (double v : {l.x1(), l.y1(), l.x2(), l.y2(), l.strokeWidth()}) s.num(v);
        addPaint(s, l.stroke());
        break;
    }
    case DisplayObject::Kind::Text: {
        const auto& t = static_cast<const Text&>(o);
        const TextStyle& st = t.style();
        s.text(t.text());
        s.text(st.font);
        for (double v : {st.fontSize, st.wrapWidth, st.fixedHeight}) s.num(v);
        s.num(static_cast<std::uint64_t>(st.align));
        addPaint(s, t.fill());
        break;
    }
    case DisplayObject::Kind::Image: {
        const auto& img = static_cast<const Image&>(o);
        s.text(img.resolvedPath());
        s.num(img.resolvedPath().empty() ? 0 : pictures_->version(img.resolvedPath(), scale_));
        s.num(img.width());
        s.num(img.height());
        break;
    }
    case DisplayObject::Kind::Sprite: {
        const auto& sp = static_cast<const Sprite&>(o);
        const ImageSheet& sheet = sp.sheet();
        addPicture(s, sheet.file, sheet.baseDir);
        for (double v : {sheet.width, sheet.height, sp.width(), sp.height()}) s.num(v);
        const int n = sp.sheetFrame();
        s.num(static_cast<std::uint64_t>(n));
        if (n >= 1 && n <= static_cast<int>(sheet.frames.size())) {
            const SheetFrame& f = sheet.frames[static_cast<std::size_t>(n - 1)];
            for (double v : {f.x, f.y, f.w, f.h}) s.num(v);
        }
        break;
    }
    }
}

void DamageTracker::walk(const DisplayObject& o, const cairo_matrix_t& parent, std::uint64_t context) {
    // The same objects the painter skips.
    if (!o.isVisible() || !(o.alpha() > 0)) return;
    cairo_matrix_t local, m;
    if (!localMatrix(o, local)) return;
    cairo_matrix_multiply(&m, &local, &parent);
    Summary s;
    s.num(context);
    if (o.kind() == DisplayObject::Kind::Group || o.kind() == DisplayObject::Kind::Container) {
        // A group that fades, masks or clips its children changes all their pixels with it.
        if (o.alpha() < 1 || o.mask() || o.kind() == DisplayObject::Kind::Container) {
            addOwn(s, o);
            s.matrix(m);
            context = s.h;
        }
        for (const auto& child : static_cast<const Group&>(o).children()) walk(*child, m, context);
        return;
    }
    addOwn(s, o);
    s.matrix(m);
    DeviceRect box = painter_->bounds(o, m);
    if (box.empty()) return;
    // Room for what reaches past the box: glyph overhangs, stroke joins, antialiased edges.
    double reach = 0;
    if (o.kind() == DisplayObject::Kind::Text) reach = static_cast<const Text&>(o).style().fontSize * 0.5;
    if (o.kind() == DisplayObject::Kind::Rect) reach = static_cast<const Rect&>(o).strokeWidth();
    if (o.kind() == DisplayObject::Kind::Circle) reach = static_cast<const Circle&>(o).strokeWidth();
    if (o.kind() == DisplayObject::Kind::Line) reach = static_cast<const Line&>(o).strokeWidth();
    const double k = std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy));
    const double margin = (std::isfinite(reach * k) ? reach * k : 0) + 2;
    box = {box.x0 - margin, box.y0 - margin, box.x1 + margin, box.y1 + margin};
    now_.push_back(Leaf{&o, s.h, box, m.xy == 0 && m.yx == 0});
}

Damage DamageTracker::update(const DisplayObject& root, const cairo_matrix_t& content, TreePainter& painter,
                             PictureCache& pictures, const Directories& dirs, double scale, int width, int height) {
    painter_ = &painter;
    pictures_ = &pictures;
    dirs_ = &dirs;
    scale_ = scale;
    now_.clear();
    walk(root, content, 0);
    Damage damage;
    const bool comparable = known_ && width == width_ && height == height_ && fontsystem::generation() == fontGeneration_;
    if (comparable) {
        damage.full = false;
        cairo_region_t* region = cairo_region_create();
        const DeviceRect screen{0, 0, static_cast<double>(width), static_cast<double>(height)};
        auto add = [&](const DeviceRect& box) {
            const DeviceRect r = box.intersect(screen);
            if (r.empty()) return;
            const cairo_rectangle_int_t px{static_cast<int>(std::floor(r.x0)), static_cast<int>(std::floor(r.y0)),
                                           static_cast<int>(std::ceil(r.x1) - std::floor(r.x0)),
                                           static_cast<int>(std::ceil(r.y1) - std::floor(r.y0))};
            cairo_region_union_rectangle(region, &px);
        };
        const std::size_t n = std::max(last_.size(), now_.size());
        for (std::size_t i = 0; i < n; ++i) {
            const Leaf* before = i < last_.size() ? &last_[i] : nullptr;
            const Leaf* after = i < now_.size() ? &now_[i] : nullptr;
            if (before && after && *before == *after) continue;
            if (before) add(before->box);
            if (after) add(after->box);
        }
        for (const Leaf& leaf : now_) {
            if (leaf.upright || cairo_region_is_empty(region)) continue;
            const cairo_rectangle_int_t px{static_cast<int>(std::floor(leaf.box.x0)), static_cast<int>(std::floor(leaf.box.y0)),
                                           static_cast<int>(std::ceil(leaf.box.x1 - std::floor(leaf.box.x0))),
                                           static_cast<int>(std::ceil(leaf.box.y1 - std::floor(leaf.box.y0)))};
            if (cairo_region_contains_rectangle(region, &px) != CAIRO_REGION_OVERLAP_OUT) damage.full = true;
        }
        if (damage.full) {
            // drawn whole
        } else if (cairo_region_num_rectangles(region) > kMaxRects) {
            cairo_rectangle_int_t all;
            cairo_region_get_extents(region, &all);
            damage.rects.push_back(all);
        } else {
            for (int i = 0; i < cairo_region_num_rectangles(region); ++i) {
                cairo_rectangle_int_t r;
                cairo_region_get_rectangle(region, i, &r);
                damage.rects.push_back(r);
            }
        }
        cairo_region_destroy(region);
    }
    std::swap(last_, now_);
    known_ = true;
    width_ = width;
    height_ = height;
    fontGeneration_ = fontsystem::generation();
    return damage;
}

}  // namespace tessel::render
