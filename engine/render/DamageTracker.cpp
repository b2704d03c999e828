/*
 * Finds which parts of the screen changed by flattening the display tree into a list of leaves in
 * drawing order and comparing it with the list of the frame before. Each leaf carries a box in
 * pixels and a summary of its content, matrix and the groups that affect it. update walks the tree
 * into now_, looks for a group that has just begun to fade, then swaps the lists, so from there on
 * last_ is this frame and now_ the previous one. compare and coverFrom rely on that swap.
 */
#include "render/DamageTracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "display/Group.h"
#include "display/Shapes.h"
#include "display/Text.h"
#include "render/FontSystem.h"

namespace tessel::render {
namespace {

// More rectangles than this are drawn as their bounding box: one walk of the tree per frame
// stays cheap and Cairo's clip stays a short list.
constexpr int kMaxRects = 16;

// The order matters: swapping context and own gives another sum, and nested groups chain by mixing
// each into the result of the one above.
std::uint64_t mix(std::uint64_t context, std::uint64_t own) {
    Hash h;
    h.num(context);
    h.num(own);
    return h.h;
}

}  // namespace

void DamageTracker::walk(const DisplayObject& o, const cairo_matrix_t& parent, std::uint64_t context,
                         std::uint64_t opaqueContext) {
    // The same objects the painter skips.
    if (!o.isVisible() || !(o.alpha() > 0)) return;
    cairo_matrix_t local, m;
    // Without a local matrix the object is left out together with its children.
    if (!localMatrix(o, local)) return;
    compose(m, local, parent);
    auto leaf = [&](const Hash& own, const DeviceRect& box, bool upright) {
        now_.push_back(Leaf{&o, mix(context, own.h), mix(opaqueContext, own.h), box, upright, isolatedFrom_});
    };
    Hash s;
    if (o.isCachedAsLayer()) {
        const LayerPlacement layer = painter_->placeLayer(o, m);
        if (layer.ok) {
            // One leaf: the layer is laid pixel for pixel, which comes out the same under a clip.
            s.num(layer.key);
            // Alpha and corner are added to the key, so a layer that only moves or fades still
            // counts as changed.
            s.num(o.alpha());
            for (double v : {layer.area.x0, layer.area.y0}) s.num(v);
            if (!layer.area.empty()) leaf(s, layer.area, true);
            return;
        }
    }
    if (o.kind() == DisplayObject::Kind::Group || o.kind() == DisplayObject::Kind::Container) {
        // Faded and masked groups are drawn offscreen as a whole (containers only clip).
        const bool offscreen = (o.alpha() < 1 || o.mask()) && isolatedFrom_ == kNotIsolated;
        const bool fades = offscreen && !o.mask();
        // A group that fades, masks or clips its children changes all their pixels with it.
        if (o.alpha() < 1 || o.mask() || o.kind() == DisplayObject::Kind::Container) {
            // A plain opaque group is not mixed in: its position reaches the leaves through m, so
            // moving it changes their summaries anyway.
            hasher_->own(s, o);
            s.matrix(m);
            context = mix(context, s.h);
            // opaqueContext follows what context would be if the group had alpha 1. A plain fading
            // group adds nothing to it, just as it would add nothing to context when opaque; a
            // fading container still clips, so it is added with alpha 1.
            if (!fades) {
                opaqueContext = mix(opaqueContext, s.h);
            } else if (o.kind() == DisplayObject::Kind::Container) {
                Hash opaque;  // what it hashed as when it did not fade
                hasher_->own(opaque, o, /*withAlpha=*/true, /*asIfOpaque=*/true);
                opaque.matrix(m);
                opaqueContext = mix(opaqueContext, opaque.h);
            }
        }
        if (offscreen) isolatedFrom_ = now_.size();
        const bool firstFading = fades && !fading_.group;
        // Only the first fading group of the frame is remembered. Its end is set after the
        // children: with 5 leaves before it and 3 inside, the range is 5 up to but not including
        // 8.
        if (firstFading) fading_ = {&o, now_.size(), now_.size()};
        for (const auto& child : static_cast<const Group&>(o).children()) walk(*child, m, context, opaqueContext);
        if (firstFading) fading_.end = now_.size();
        if (offscreen) isolatedFrom_ = kNotIsolated;
        return;
    }
    hasher_->own(s, o);
    s.matrix(m);
    DeviceRect box = painter_->bounds(o, m);
    if (box.empty()) return;
    // Room for what reaches past the box: glyph overhangs, stroke joins, antialiased edges.
    double reach = 0;
    if (o.kind() == DisplayObject::Kind::Text) reach = static_cast<const Text&>(o).style().fontSize * 0.5;
    if (o.kind() == DisplayObject::Kind::Rect) reach = static_cast<const Rect&>(o).strokeWidth();
    if (o.kind() == DisplayObject::Kind::Circle) reach = static_cast<const Circle&>(o).strokeWidth();
    if (o.kind() == DisplayObject::Kind::Line) reach = static_cast<const Line&>(o).strokeWidth();
    // The longer of the two transformed axes, so an uneven scale still leaves enough room. A text
    // of size 20 at scale 2 gets 20 * 0.5 * 2 + 2 = 22 pixels on each side; a reach that is not
    // finite leaves just the 2.
    const double k = std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy));
    const double margin = (std::isfinite(reach * k) ? reach * k : 0) + 2;
    box = {box.x0 - margin, box.y0 - margin, box.x1 + margin, box.y1 + margin};
    leaf(s, box, m.xy == 0 && m.yx == 0);
}

// Called after the walk, before last_ becomes this frame's: the fading group qualifies when the
// leaves it draws now were last frame's first leaves, the same but for its alpha (then 1), and no
// later leaf of last frame reached into what it covers.
const DisplayObject* DamageTracker::findFadeFromScreen() const {
    const Fading& f = fading_;
    // The range has to start at leaf 0, so that nothing lies beneath the group, and must not be
    // empty or longer than last frame's list.
    if (!f.group || f.first != 0 || f.end == 0 || f.end > last_.size()) return nullptr;
    DeviceRect covered;
    for (std::size_t i = 0; i < f.end; ++i) {
        // Last frame's real summary is held against this frame's opaque one; they agree only if
        // everything but the fade stayed the same.
        if (last_[i].object != now_[i].object || last_[i].summary != now_[i].asIfOpaque) return nullptr;
        covered = covered.unite(now_[i].box);
    }
    // A later leaf over this area would have put its own pixels on the screen, which then no
    // longer shows the group alone.
    for (std::size_t i = f.end; i < last_.size(); ++i)
        if (!last_[i].box.intersect(covered).empty()) return nullptr;
    return f.group;
}

Damage DamageTracker::update(const DisplayObject& root, const cairo_matrix_t& content, TreePainter& painter,
                             PictureCache& pictures, const Directories& dirs, double scale, int width, int height) {
    painter_ = &painter;
    ContentHasher hasher(pictures, dirs, scale);
    hasher_ = &hasher;
    now_.clear();
    isolatedFrom_ = kNotIsolated;
    fading_ = {};
    walk(root, content, 0, 0);
    hasher_ = nullptr;
    // Leaves hash a font by its name, so a change in the loaded fonts shows only in the
    // generation. After that, a new size or on the first frame, the lists are not compared.
    const bool comparable = known_ && width == width_ && height == height_ && fontsystem::generation() == fontGeneration_;
    // This has to run before the swap, since it reads last_ as the previous frame.
    fadeFromScreen_ = comparable ? findFadeFromScreen() : nullptr;
    std::swap(last_, now_);
    known_ = true;
    width_ = width;
    height_ = height;
    fontGeneration_ = fontsystem::generation();
    return comparable ? compare(now_, last_.size()) : Damage{};
}

void DamageTracker::keepSnapshotLeaves(std::size_t upTo) {
    // The clamp lets a count past the end keep the whole list.
    snapshot_.assign(last_.begin(), last_.begin() + static_cast<std::ptrdiff_t>(std::min(upTo, last_.size())));
}

std::size_t DamageTracker::coverFrom(std::size_t from) const {
    const DeviceRect screen{0, 0, static_cast<double>(width_), static_cast<double>(height_)};
    for (std::size_t i = from; i < last_.size(); ++i) {
        const DeviceRect& b = last_[i].box;
        // The box must reach every edge of the screen; the first such leaf whose object is absent
        // from the previous frame is returned, and from itself when there is none.
        if (b.x0 > screen.x0 || b.y0 > screen.y0 || b.x1 < screen.x1 || b.y1 < screen.y1) continue;
        const auto drawnBefore = std::find_if(now_.begin(), now_.end(), [&](const Leaf& l) { return l.object == last_[i].object; });
        if (drawnBefore == now_.end()) return i;
    }
    return from;
}

Damage DamageTracker::compare(const std::vector<Leaf>& before, std::size_t upTo) const {
    Damage damage;
    damage.full = false;
    damage.comparable = true;
    // upTo limits only this frame's leaves; leaves of before beyond it count as gone, and their
    // boxes are damaged.
    const std::size_t afterCount = std::min(upTo, last_.size());
    const std::size_t n = std::max(before.size(), afterCount);
    // Stays at n when nothing differs.
    damage.firstChange = n;
    cairo_region_t* region = cairo_region_create();
    const DeviceRect screen{0, 0, static_cast<double>(width_), static_cast<double>(height_)};
    auto add = [&](const DeviceRect& box) {
        const DeviceRect r = box.intersect(screen);
        if (r.empty()) return;
        // Rounded outwards to whole pixels: 10.3 to 20.2 becomes x 10 with width 21 - 10 = 11.
        const cairo_rectangle_int_t px{static_cast<int>(std::floor(r.x0)), static_cast<int>(std::floor(r.y0)),
                                       static_cast<int>(std::ceil(r.x1) - std::floor(r.x0)),
                                       static_cast<int>(std::ceil(r.y1) - std::floor(r.y0))};
        cairo_region_union_rectangle(region, &px);
    };
    for (std::size_t i = 0; i < n; ++i) {
        const Leaf* was = i < before.size() ? &before[i] : nullptr;
        const Leaf* is = i < afterCount ? &last_[i] : nullptr;
        // Leaves are matched by position, so one inserted at index 2 shifts those after it, and
        // they count as changed too.
        if (was && is && *was == *is) continue;
        damage.firstChange = std::min(damage.firstChange, i);
        // The old box needs repainting as well, or a moved object would leave its former picture
        // behind.
        if (was) add(was->box);
        if (is) add(is->box);
    }
    for (std::size_t i = 0; i < afterCount; ++i) {
        const Leaf& leaf = last_[i];
        if (leaf.upright || cairo_region_is_empty(region)) continue;
        const cairo_rectangle_int_t px{static_cast<int>(std::floor(leaf.box.x0)), static_cast<int>(std::floor(leaf.box.y0)),
                                       static_cast<int>(std::ceil(leaf.box.x1 - std::floor(leaf.box.x0))),
                                       static_cast<int>(std::ceil(leaf.box.y1 - std::floor(leaf.box.y0)))};
        // Touching the region even partly is enough: a leaf that is not upright makes the whole
        // frame be drawn instead of being redrawn under a clip.
        if (cairo_region_contains_rectangle(region, &px) != CAIRO_REGION_OVERLAP_OUT) damage.full = true;
    }
    if (damage.full) {
        // drawn whole
    } else if (cairo_region_num_rectangles(region) > kMaxRects) {
        // From 17 rectangles on, a single one around them all is returned.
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
    // The region is freed by hand, so a return added above has to destroy it too.
    cairo_region_destroy(region);
    return damage;
}

}  // namespace tessel::render
