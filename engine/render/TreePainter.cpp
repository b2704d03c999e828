/*
 * Walks a tree of display objects and paints it through Cairo in device pixels, composing each
 * object's matrix with its parent's on the way down. drawWith() sends an object down one of three
 * paths: a cached layer, an offscreen group for masks and shared fades, or direct drawing, which
 * recurses into children. clip_ shadows Cairo's clip so that work outside it can be skipped, and
 * the first problem met is kept in problem_. A black background still owed is laid as late as
 * possible, because a picture that covers the whole clip can be faded over it in a single pass.
 * startOnBlack() and setRange() set state that the walk reads, so they belong before drawing.
 */
#include "render/TreePainter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "display/Group.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "display/Text.h"
#include "render/ContentHash.h"
#include "render/FadeOverBlack.h"
#include "render/FontSystem.h"

namespace tessel::render {
namespace {

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
};

// The anchored box of a sized object in its own coordinates.
Box anchoredBox(const DisplayObject& o, double w, double h) { return {-o.anchorX() * w, -o.anchorY() * h, w, h}; }

// A stroke counts only with both a paint and a positive width; a NaN width fails the comparison
// and counts as none.
bool painted(const Paint& p, double width) { return !isNone(p) && width > 0; }
bool isPicture(const Paint& p) { return std::holds_alternative<ImagePaint>(p); }

// The radius is held to half the shorter side, so a 100x40 box asked for a radius of 30 gets 20
// and ends in half circles. Cairo joins the four arcs with straight edges.
void roundedRectPath(cairo_t* cr, const Box& b, double radius) {
    const double r = std::min({radius, b.w / 2, b.h / 2});
    if (r <= 0) {
        cairo_rectangle(cr, b.x, b.y, b.w, b.h);
        return;
    }
    constexpr double kPi = std::numbers::pi;
    cairo_new_sub_path(cr);
    cairo_arc(cr, b.x + b.w - r, b.y + r, r, -kPi / 2, 0);
    cairo_arc(cr, b.x + b.w - r, b.y + b.h - r, r, 0, kPi / 2);
    cairo_arc(cr, b.x + r, b.y + b.h - r, r, kPi / 2, kPi);
    cairo_arc(cr, b.x + r, b.y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// The smallest whole-pixel rectangle that covers r: 1.2 to 3.4 becomes 1 to 4.
DeviceRect snappedOut(const DeviceRect& r) {
    return {std::floor(r.x0), std::floor(r.y0), std::ceil(r.x1), std::ceil(r.y1)};
}

// Larger layers are not worth their memory; such objects are drawn directly.
constexpr double kMaxLayerSide = 4096;
// At four bytes a pixel this is 32 MiB, so a layer may reach the longest side in one direction but
// not in both.
constexpr double kMaxLayerPixels = 4096.0 * 2048.0;

// How far what o draws may reach past its boxes, in its own units: glyph overhangs, strokes.
double reachOf(const DisplayObject& o) {
    switch (o.kind()) {
    case DisplayObject::Kind::Text: return static_cast<const Text&>(o).style().fontSize * 0.5;
    case DisplayObject::Kind::Rect: return static_cast<const Rect&>(o).strokeWidth();
    case DisplayObject::Kind::Circle: return static_cast<const Circle&>(o).strokeWidth();
    case DisplayObject::Kind::Line: return static_cast<const Line&>(o).strokeWidth();
    case DisplayObject::Kind::Image:
    case DisplayObject::Kind::Sprite: return 0;
    case DisplayObject::Kind::Group:
    case DisplayObject::Kind::Container: break;
    }
    // A group reaches as far as its furthest child, measured in the group's units: text of size 20
    // reaches 10, and at a child scale of 2 that makes 20. Hidden children count too, which can
    // only widen the margin.
    double reach = 0;
    for (const auto& child : static_cast<const Group&>(o).children())
        reach = std::max(reach, reachOf(*child) * std::max(std::abs(child->xScale()), std::abs(child->yScale())));
    return reach;
}

// Whether leaf is o or lies inside it.
bool holds(const DisplayObject& o, const DisplayObject* leaf) {
    // Climbs from the leaf towards the root, so a null leaf is held by nothing.
    for (const DisplayObject* p = leaf; p; p = p->parent())
        if (p == &o) return true;
    return false;
}

}  // namespace

// Rectangles that do not overlap give one whose far edge lies before its near edge; nothing is
// clamped, so callers test the result with empty().
DeviceRect DeviceRect::intersect(const DeviceRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

// An empty side is left out instead of stretching the result to its coordinates, which lets
// bounds() add up children one at a time.
DeviceRect DeviceRect::unite(const DeviceRect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

// The upright box around the four transformed corners. It is exact for an upright matrix and
// larger than the shape for a turned one: a 10x10 square at 45 degrees gives about 14.1 each way.
// Taking minima and maxima also handles mirrored scales.
DeviceRect DeviceRect::of(const cairo_matrix_t& m, double x, double y, double w, double h) {
    const double xs[4] = {x, x + w, x, x + w};
    const double ys[4] = {y, y, y + h, y + h};
    DeviceRect r{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (int i = 0; i < 4; ++i) {
        double px = xs[i], py = ys[i];
        cairo_matrix_transform_point(&m, &px, &py);
        r.x0 = std::min(r.x0, px);
        r.y0 = std::min(r.y0, py);
        r.x1 = std::max(r.x1, px);
        r.y1 = std::max(r.y1, py);
    }
    return r;
}

// Returns false, leaving `out` untouched, for an object that cannot be drawn, and callers then
// skip it with its children. Points are scaled first, then turned (degrees, converted to radians),
// then moved: with x 10 and scale 2, the local point (3, 0) lands at (16, 0).
bool localMatrix(const DisplayObject& o, cairo_matrix_t& out) {
    const double x = o.x(), y = o.y(), rot = o.rotation(), sx = o.xScale(), sy = o.yScale();
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(rot) || !std::isfinite(sx) || !std::isfinite(sy))
        return false;
    // A zero scale draws nothing, and Cairo refuses a matrix that cannot be inverted.
    if (std::abs(sx * sy) < 1e-12) return false;
    cairo_matrix_init_translate(&out, x, y);
    if (rot != 0) cairo_matrix_rotate(&out, rot * std::numbers::pi / 180.0);
    if (sx != 1 || sy != 1) cairo_matrix_scale(&out, sx, sy);
    return true;
}

// Applies the local matrix first, then the parent's. A child turned by -30 degrees in a parent
// turned by 30 can keep tiny rounding leftovers off the diagonal; they are set to zero because the
// upright tests compare with exactly 0 and would otherwise miss the whole-pixel path. A quarter
// turn is kept, since its off-diagonal terms are the large ones.
void compose(cairo_matrix_t& out, const cairo_matrix_t& local, const cairo_matrix_t& parent) {
    cairo_matrix_multiply(&out, &local, &parent);
    const double size = std::max(std::abs(out.xx), std::abs(out.yy));
    if (std::abs(out.xy) < size * 1e-9 && std::abs(out.yx) < size * 1e-9) out.xy = out.yx = 0;
}

// Later problems are dropped, so the caller learns the first cause. drawIsolated(), layerPicture()
// and prepareIsolated() also read problem_ to decide whether a picture may be kept.
void TreePainter::note(const std::string& what) {
    if (problem_.empty()) problem_ = what;
}

// Starts from the matrix already on the context and puts it back at the end, since leaves set
// their own on the way. `clip` is in device pixels and should match Cairo's clip. ignoreVisibility
// concerns obj alone: hidden children are still skipped. The alpha test is written so that NaN
// draws nothing.
void TreePainter::draw(const DisplayObject& obj, const DeviceRect& clip, bool ignoreVisibility) {
    if (!ignoreVisibility && !obj.isVisible()) return;
    if (!(obj.alpha() > 0)) return;
    cairo_matrix_t parent, local, m;
    cairo_get_matrix(cr_, &parent);
    if (!localMatrix(obj, local)) return;
    compose(m, local, parent);
    clip_ = clip;
    drawWith(obj, m);
    cairo_set_matrix(cr_, &parent);
}

// Tells whether the object must be drawn offscreen and blended as one. Fading overlapping parts
// one by one would let the lower part show through the upper, as with a stroke whose inner half
// covers the fill. Picture paints need it as well, because setPaint() does not apply alpha to
// them; images and sprites apply their own.
bool TreePainter::needsIsolation(const DisplayObject& o) const {
    if (o.mask()) return true;
    if (o.alpha() >= 1) return false;
    switch (o.kind()) {
    case DisplayObject::Kind::Group:
    case DisplayObject::Kind::Container:
        return true;
    case DisplayObject::Kind::Rect: {
        const auto& r = static_cast<const Rect&>(o);
        const bool stroked = painted(r.stroke(), r.strokeWidth());
        return (stroked && !isNone(r.fill())) || isPicture(r.fill()) || (stroked && isPicture(r.stroke()));
    }
    case DisplayObject::Kind::Circle: {
        const auto& c = static_cast<const Circle&>(o);
        const bool stroked = painted(c.stroke(), c.strokeWidth());
        return (stroked && !isNone(c.fill())) || isPicture(c.fill()) || (stroked && isPicture(c.stroke()));
    }
    case DisplayObject::Kind::Line:
        return isPicture(static_cast<const Line&>(o).stroke());
    case DisplayObject::Kind::Text:
        return isPicture(static_cast<const Text&>(o).fill());
    case DisplayObject::Kind::Image:
    case DisplayObject::Kind::Sprite:
        return false;
    }
    return false;
}

// `screen` is a copy of the screen that can stand in for the picture of `fading`. With
// screenUnfilled only its memory exists so far, and fillScreenCopy() must put the pixels in before
// it is used. drawIsolated() uses it up or drops it at the first try.
void TreePainter::startOnBlack(const DisplayObject* fading, SurfaceRef screen, bool screenUnfilled) {
    onBlack_ = true;
    fadingFromScreen_ = fading;
    screen_ = std::move(screen);
    screenUnfilled_ = screenUnfilled;
}

// Limits drawing to the objects from `from` up to, but not including, `until`, in drawing order. A
// null end is open.
void TreePainter::setRange(const DisplayObject* from, const DisplayObject* until) {
    from_ = from;
    until_ = until;
    stopped_ = false;
}

// Changes state as it answers, so it must be asked once for each object, in drawing order. For
// siblings A, B, C, D with the range B to D: A is skipped, B clears from_ and is drawn, C is
// drawn, and D sets stopped_, which shuts out all that follows. A group that holds from_ is
// entered, so that the walk can reach it.
bool TreePainter::outOfRange(const DisplayObject& o) {
    if (stopped_) return true;
    if (&o == until_) {
        stopped_ = true;
        return true;
    }
    if (from_) {
        if (&o == from_) {
            from_ = nullptr;
        } else if (!holds(o, from_)) {
            return true;  // wholly before the start
        }
    }
    return false;
}

void TreePainter::drawWith(const DisplayObject& o, const cairo_matrix_t& m) {
    if ((from_ || until_) && outOfRange(o)) return;
    const bool group = o.kind() == DisplayObject::Kind::Group || o.kind() == DisplayObject::Kind::Container;
    // From here on something other than black may lie beneath later objects, which rules out
    // pictures that have the black mixed in. Plain groups and containers do not count, as they
    // paint nothing themselves.
    if (!group || o.isCachedAsLayer()) leafMet_ = true;
    const bool isolated = needsIsolation(o);
    // A plain group draws nothing itself, and an isolated one lays the black when it composites.
    if (group && !isolated && !o.isCachedAsLayer() && o.isLayerDrawnAhead() && layFadedPictureWhole(o, m)) return;
    // Whatever is about to draw directly needs the black under it now. An isolated object waits,
    // since composite() may manage the black and the fade in one pass, and a plain group leaves it
    // to its children.
    if (o.isCachedAsLayer() || (!isolated && o.kind() != DisplayObject::Kind::Group)) settleBlack();
    if (o.isCachedAsLayer()) {
        const LayerPlacement layer = placeLayer(o, m);
        // A layer that is not ok (too large, masked, or no layer store) falls through to the
        // ordinary paths.
        if (layer.ok) return drawLayer(o, layer);
    }
    // A group that takes the direct path has an alpha of at least 1, as needsIsolation() sends
    // fainter ones offscreen. That is why drawContent() can leave alpha out for groups.
    if (isolated)
        drawIsolated(o, m);
    else
        drawContent(o, m, o.alpha());
}

// Paints the owed black over Cairo's current clip, at most once, as the flag is cleared first. It
// must run before a caller narrows the clip for its own drawing, or the rest would stay without
// black.
void TreePainter::settleBlack() {
    // Inside an offscreen group the black belongs to the target beneath, laid when the group lands.
    if (!blackOwed_ || groupDepth_ > 0) return;
    blackOwed_ = false;
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

// Shortcut for a group at full alpha whose offscreen picture is already kept, for instance by
// prepareIsolated(): the picture is laid over the owed black in one pass and the children are not
// walked. False means that nothing was touched and the group must be drawn the usual way.
bool TreePainter::layFadedPictureWhole(const DisplayObject& o, const cairo_matrix_t& m) {
    // With until_ inside the group only part of it is to be drawn, and a kept picture shows it
    // whole.
    if (!blackOwed_ || groupDepth_ > 0 || !layers_ || (until_ && holds(o, until_))) return false;
    const DeviceRect area = isolatedArea(o, m, nullptr);
    if (area.x0 != clip_.x0 || area.y0 != clip_.y0 || area.x1 != clip_.x1 || area.y1 != clip_.y1) return false;
    // The last argument says whether only black lies beneath, because a picture taken from the
    // screen was stored with the black mixed in.
    cairo_surface_t* kept = layers_->find(&o, isolatedKey(o, m, area).h, onBlack_ && !leafMet_);
    return kept && fadeOverOwedBlack(kept, area, 1.0);
}

// Fills the screen copy from the target, which still shows the previous frame. `faded` turns true
// when the same pass has also written the faded result to the target, so that the caller has
// nothing left to composite. On false the copy holds nothing of use and the caller drops it.
bool TreePainter::fillScreenCopy(const DeviceRect& area, double alpha, bool& faded) {
    screenUnfilled_ = false;
    // Until the black is laid nothing has been drawn, so the target still holds the screen.
    if (!blackOwed_ || groupDepth_ > 0) return false;
    cairo_surface_t* target = cairo_get_target(cr_);
    cairo_surface_t* copy = screen_.get();
    const int w = cairo_image_surface_get_width(copy), h = cairo_image_surface_get_height(copy);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE || cairo_image_surface_get_width(target) != w ||
        cairo_image_surface_get_height(target) != h)
        return false;
    // Pixels are read and written directly below, so Cairo must first finish its pending drawing
    // on both surfaces.
    cairo_surface_flush(target);
    cairo_surface_flush(copy);
    std::uint8_t* screen = cairo_image_surface_get_data(target);
    const int screenStride = cairo_image_surface_get_stride(target);
    std::uint8_t* kept = cairo_image_surface_get_data(copy);
    const int keptStride = cairo_image_surface_get_stride(copy);
    const bool whole = area.x0 == 0 && area.y0 == 0 && area.x1 == w && area.y1 == h;
    // The one pass below reads the picture and writes it; here the picture is the screen itself.
    if (whole && fadeOverOwedBlack(target, area, alpha, copy)) {
        faded = true;
    } else {
        copyRows(kept, keptStride, screen, screenStride, 0, 0, w, h);
    }
    // Cairo has to be told of pixels written behind its back before it uses the surface again.
    cairo_surface_mark_dirty(copy);
    return true;
}

bool TreePainter::fadeOverOwedBlack(cairo_surface_t* picture, const DeviceRect& area, double alpha,
                                    cairo_surface_t* keepIn) {
    // Each check from here on returns before a pixel is written, so a false result leaves the
    // caller free to lay the black and blend normally. On success both are done at once: a colour
    // value of 200 at alpha 0.5 ends near 100, with no separate black fill.
    if (!blackOwed_ || groupDepth_ > 0 || !picture) return false;
    // The group's pixels must be all there is to draw: its area is the clip, and the clip one
    // rectangle (anything else needs the black beneath).
    if (area.x0 != clip_.x0 || area.y0 != clip_.y0 || area.x1 != clip_.x1 || area.y1 != clip_.y1) return false;
    cairo_surface_t* target = cairo_get_target(cr_);
    // Inside a pushed group Cairo draws to another surface than the target, and direct writes
    // would miss it.
    if (cairo_get_group_target(cr_) != target) return false;
    auto plainImage = [](cairo_surface_t* s) {
        double sx = 0, sy = 0;
        cairo_surface_get_device_scale(s, &sx, &sy);
        return cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE &&
               cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32 && sx == 1 && sy == 1;
    };
    if (!plainImage(target) || !plainImage(picture)) return false;
    double tx = 0, ty = 0, px = 0, py = 0;
    cairo_surface_get_device_offset(target, &tx, &ty);
    cairo_surface_get_device_offset(picture, &px, &py);
    // The row and column sums below take device coordinates as the target's own pixel numbers,
    // which holds only without an offset.
    if (tx != 0 || ty != 0) return false;
    const int x0 = static_cast<int>(area.x0), y0 = static_cast<int>(area.y0);
    const int w = static_cast<int>(area.x1) - x0, h = static_cast<int>(area.y1) - y0;
    // Comparing the whole numbers with the doubles they came from rejects fractional areas. The
    // bounds checks keep the direct writes inside the target's memory.
    if (x0 != area.x0 || y0 != area.y0 || w <= 0 || h <= 0 || x0 + w > cairo_image_surface_get_width(target) ||
        y0 + h > cairo_image_surface_get_height(target))
        return false;
    // The picture's pixel for device x is x plus its device offset.
    const int sx0 = x0 + static_cast<int>(px), sy0 = y0 + static_cast<int>(py);
    // A picture made for an area starting at x 40 carries an offset of -40, so device column 40
    // reads its column 0. A fractional offset or a picture smaller than the area is turned down.
    if (sx0 != x0 + px || sy0 != y0 + py || sx0 < 0 || sy0 < 0 || sx0 + w > cairo_image_surface_get_width(picture) ||
        sy0 + h > cairo_image_surface_get_height(picture))
        return false;
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    // Asked under the identity matrix to get the rectangles in device pixels. Cairo reports an
    // error status for a clip that is not made of rectangles, which counts as a refusal; the list
    // is destroyed in either case.
    cairo_rectangle_list_t* rects = cairo_copy_clip_rectangle_list(cr_);
    cairo_restore(cr_);
    const bool oneRect = rects->status == CAIRO_STATUS_SUCCESS && rects->num_rectangles == 1 &&
                         rects->rectangles[0].x == x0 && rects->rectangles[0].y == y0 &&
                         rects->rectangles[0].width == w && rects->rectangles[0].height == h;
    cairo_rectangle_list_destroy(rects);
    if (!oneRect) return false;
    cairo_surface_flush(target);
    cairo_surface_flush(picture);
    const int srcStride = cairo_image_surface_get_stride(picture), dstStride = cairo_image_surface_get_stride(target);
    fadeOverBlack(cairo_image_surface_get_data(picture) + static_cast<std::ptrdiff_t>(sy0) * srcStride + sx0 * 4,
                  srcStride, cairo_image_surface_get_data(target) + static_cast<std::ptrdiff_t>(y0) * dstStride + x0 * 4,
                  dstStride, w, h, paintCoverage(alpha), keepIn ? cairo_image_surface_get_data(keepIn) : nullptr,
                  keepIn ? cairo_image_surface_get_stride(keepIn) : 0);
    cairo_surface_mark_dirty_rectangle(target, x0, y0, w, h);
    // The area equals the clip, so no pixel is left that still needs the black.
    blackOwed_ = false;
    return true;
}

// Draws the object's own content under m. Leaves apply `alpha` themselves; groups and containers
// ignore it and pass each child on to drawWith(), which uses the child's own alpha.
void TreePainter::drawContent(const DisplayObject& o, const cairo_matrix_t& m, double alpha) {
    switch (o.kind()) {
    case DisplayObject::Kind::Container: {
        const auto& c = static_cast<const Container&>(o);
        const Box b = anchoredBox(o, c.width(), c.height());
        // For a turned container this is only the box around it, good enough to skip hidden work;
        // the Cairo clip below makes the exact cut.
        const DeviceRect inner = clip_.intersect(DeviceRect::of(m, b.x, b.y, b.w, b.h));
        if (inner.empty()) return;
        cairo_save(cr_);
        cairo_set_matrix(cr_, &m);
        cairo_rectangle(cr_, b.x, b.y, b.w, b.h);
        cairo_clip(cr_);
        // clip_ has to follow Cairo's clip in and out, or siblings drawn later would be skipped
        // wrongly.
        const DeviceRect saved = clip_;
        clip_ = inner;
        for (const auto& child : c.children()) {
            const DisplayObject& k = *child;
            if (!k.isVisible() || !(k.alpha() > 0)) continue;
            cairo_matrix_t local, cm;
            if (!localMatrix(k, local)) continue;
            compose(cm, local, m);
            drawWith(k, cm);
        }
        clip_ = saved;
        cairo_restore(cr_);
        return;
    }
    case DisplayObject::Kind::Group:
        // A plain group neither clips nor sets Cairo's matrix; each leaf sets its own from the
        // matrix composed here.
        for (const auto& child : static_cast<const Group&>(o).children()) {
            const DisplayObject& k = *child;
            if (!k.isVisible() || !(k.alpha() > 0)) continue;
            cairo_matrix_t local, cm;
            if (!localMatrix(k, local)) continue;
            compose(cm, local, m);
            drawWith(k, cm);
        }
        return;
    case DisplayObject::Kind::Rect: return drawRect(o, m, alpha);
    case DisplayObject::Kind::Circle: return drawCircle(o, m, alpha);
    case DisplayObject::Kind::Line: return drawLine(o, m, alpha);
    case DisplayObject::Kind::Text: return drawText(o, m, alpha);
    case DisplayObject::Kind::Image: return drawImage(o, m, alpha);
    case DisplayObject::Kind::Sprite: return drawSprite(o, m, alpha);
    }
}

// Works out where a layer lands on the screen, the matrix that draws it into its own surface, and
// the key it is kept under. A result that is not ok means the object must be drawn directly; ok
// with an empty area means there is nothing to show.
LayerPlacement TreePainter::placeLayer(const DisplayObject& o, const cairo_matrix_t& m) {
    LayerPlacement p;
    if (!layers_ || o.mask() || !std::isfinite(m.x0) || !std::isfinite(m.y0)) return p;
    // With the movement taken out, the bounds are relative to the object's origin, and the key
    // stays the same when the object only moves.
    cairo_matrix_t linear = m;
    linear.x0 = linear.y0 = 0;
    DeviceRect b = bounds(o, linear);
    if (b.empty()) {
        p.ok = true;
        return p;
    }
    // The longest stretch of a unit along either axis turns the reach into pixels: text of size 20
    // reaches 10 units, so at scale 2 the margin is 10 * 2 + 2 = 22.
    const double k = std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy));
    const double margin = reachOf(o) * k + 2;  // and room for antialiased edges
    b = snappedOut({b.x0 - margin, b.y0 - margin, b.x1 + margin, b.y1 + margin});
    const double w = b.x1 - b.x0, h = b.y1 - b.y0;
    // Written as a negated test so that NaN sizes are refused as well.
    if (!(w <= kMaxLayerSide && h <= kMaxLayerSide && w * h <= kMaxLayerPixels)) return p;
    // Laid on whole pixels, so that the same picture serves wherever the object moves.
    const double tx = std::round(m.x0), ty = std::round(m.y0);
    // Only columns are cut, so an object moving up or down keeps its picture. With a screen from 0
    // to 1080, bounds from -50 to 600 and tx 20, the left edge moves to -20 and lands on screen
    // column 0.
    const bool cut = !screenArea_.empty() && (b.x0 + tx < screenArea_.x0 || b.x1 + tx > screenArea_.x1);
    if (cut) {
        // Columns off screen are never seen; the picture then serves while the object keeps its x.
        b.x0 = std::max(b.x0, screenArea_.x0 - tx);
        b.x1 = std::min(b.x1, screenArea_.x1 - tx);
        if (!(b.x1 > b.x0)) {
            p.ok = true;
            return p;
        }
    }
    p.area = {b.x0 + tx, b.y0 + ty, b.x1 + tx, b.y1 + ty};
    p.content = linear;
    // Shifts the content so that the corner of the bounds falls on pixel (0, 0) of the layer.
    p.content.x0 = -b.x0;
    p.content.y0 = -b.y0;
    Hash key;
    ContentHasher(pictures_, dirs_, scale_).subtree(key, o);
    for (double v : {linear.xx, linear.yx, linear.xy, linear.yy, w, h}) key.num(v);
    // A cut picture depends on which columns were left, so they join the key; an uncut one leaves
    // position out.
    if (cut) key.num(b.x0), key.num(b.x1);
    // Pictures drawn under an earlier font configuration must not be found again, as their text
    // may look different.
    key.num(static_cast<std::uint64_t>(fontsystem::generation()));
    p.key = key.h;
    p.ok = true;
    return p;
}

// Returns the kept picture or draws it now. The pointer is borrowed: the layer store owns it, or
// `unkept` does when the picture was not stored, so the caller must hold `unkept` until it has
// finished drawing. Null means that no surface could be had.
cairo_surface_t* TreePainter::layerPicture(const DisplayObject& o, const LayerPlacement& p, SurfaceRef& unkept) {
    if (cairo_surface_t* kept = layers_->find(&o, p.key)) return kept;
    const int w = static_cast<int>(p.area.x1 - p.area.x0), h = static_cast<int>(p.area.y1 - p.area.y0);
    SurfaceRef made = layers_->pool().take(w, h);
    if (!made || cairo_surface_status(made.get()) != CAIRO_STATUS_SUCCESS) {
        note("layer: cannot make a picture of " + std::to_string(w) + "x" + std::to_string(h));
        return nullptr;
    }
    cairo_t* cr = cairo_create(made.get());
    // A painter of its own starts without the outer one's range or place in the walk. The object's
    // alpha is left out here and applied by drawLayer().
    TreePainter inner(cr, dirs_, scale_, pictures_, texts_, layers_);
    inner.clip_ = {0, 0, static_cast<double>(w), static_cast<double>(h)};
    inner.drawContent(o, p.content, 1.0);
    cairo_destroy(cr);
    cairo_surface_flush(made.get());
    // One with a problem is not kept, so that the problem is met and reported again.
    if (inner.problem().empty()) return layers_->store(&o, p.key, std::move(made));
    note(inner.problem());
    unkept = std::move(made);
    return unkept.get();
}

// Draws the layer ahead of its first use. True means a picture is kept or none is needed; false
// means the object cannot be a layer or its drawing met a problem.
bool TreePainter::prepareLayer(const DisplayObject& o, const cairo_matrix_t& m) {
    const LayerPlacement p = placeLayer(o, m);
    if (!p.ok || p.area.empty()) return p.ok;
    SurfaceRef unkept;
    return layerPicture(o, p, unkept) && !unkept;
}

void TreePainter::drawLayer(const DisplayObject& o, const LayerPlacement& p) {
    // Tested before the picture is asked for, so that a layer outside the clip is not drawn for
    // nothing.
    if (p.area.intersect(clip_).empty()) return;
    SurfaceRef unkept;
    cairo_surface_t* layer = layerPicture(o, p, unkept);
    if (!layer) return;
    const int w = static_cast<int>(p.area.x1 - p.area.x0), h = static_cast<int>(p.area.y1 - p.area.y0);
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_set_source_surface(cr_, layer, p.area.x0, p.area.y0);
    // The layer lies on whole pixels at its own size, so no filtering is needed and each pixel is
    // taken as it is.
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_FAST);
    cairo_rectangle(cr_, p.area.x0, p.area.y0, w, h);
    fillPathWithAlpha(std::min(o.alpha(), 1.0));
    cairo_restore(cr_);
}

// Needs an object that has a mask. A refused or unreadable file is noted and returns the default
// state, which callers treat as unmasked; a mask without size hides everything; otherwise the
// result says where the mask's pixels land on the device.
TreePainter::MaskPlacement TreePainter::placeMask(const DisplayObject& o, const cairo_matrix_t& m) {
    MaskPlacement p;
    const Mask& mask = *o.mask();
    const auto path = dirs_.resolve(mask.file, mask.baseDir);
    if (!path) {
        note("mask file refused: " + mask.file);
        return p;
    }
    const Picture* picture = nullptr;
    p.surface = pictures_.mask(path->string(), scale_, &picture);
    if (!p.surface) {
        note(pictures_.lastError());
        return p;
    }
    const double w = picture->naturalWidth * mask.xScale;
    const double h = picture->naturalHeight * mask.yScale;
    if (!std::isfinite(w) || !std::isfinite(h) || std::abs(w * h) < 1e-12) {
        p.state = MaskPlacement::HidesAll;
        return p;
    }
    // Mask pixels -> object coordinates -> device: centred on the offset from the anchor.
    p.matrix = m;
    // A mask 200 wide at xScale 0.5 has w 100 and, with mask.x 0, spans -50 to 50 around the
    // anchor. If its file is 400 pixels wide, each pixel covers 0.25 units.
    cairo_matrix_translate(&p.matrix, mask.x - w / 2, mask.y - h / 2);
    cairo_matrix_scale(&p.matrix, w / picture->pixelWidth, h / picture->pixelHeight);
    p.area = DeviceRect::of(p.matrix, 0, 0, picture->pixelWidth, picture->pixelHeight);
    p.pixelWidth = picture->pixelWidth;
    p.pixelHeight = picture->pixelHeight;
    p.state = MaskPlacement::Placed;
    const cairo_matrix_t d = p.matrix;
    if (d.xy == 0 && d.yx == 0 && d.xx > 0 && d.yy > 0) {
        // Upright: laid on whole pixels and drawn from a coverage copy at the device size, which
        // costs a copy instead of a filtered resampling.
        const double x0 = std::round(d.x0), y0 = std::round(d.y0);
        // Rounded to whole pixels but never to nothing: 100 pixels at 1.504 make 150, and a sliver
        // still gets one.
        const int dw = std::max(1, static_cast<int>(std::lround(picture->pixelWidth * d.xx)));
        const int dh = std::max(1, static_cast<int>(std::lround(picture->pixelHeight * d.yy)));
        p.area = {x0, y0, x0 + dw, y0 + dh};
        if (cairo_surface_t* copy = pictures_.resampledMask(path->string(), scale_, dw, dh)) {
            p.surface = copy;
            cairo_matrix_init_translate(&p.matrix, x0, y0);
            p.pixelWidth = dw;
            p.pixelHeight = dh;
            p.isCopy = true;
        } else {
            // Without a copy the original is stretched over the same whole-pixel rectangle, so
            // p.area holds either way.
            cairo_matrix_init_translate(&p.matrix, x0, y0);
            cairo_matrix_scale(&p.matrix, static_cast<double>(dw) / picture->pixelWidth,
                               static_cast<double>(dh) / picture->pixelHeight);
        }
    }
    return p;
}

// The part of the target an isolated object can touch: its bounds with a pixel to spare, cut to
// the mask and the clip, then widened to whole pixels. Its result depends on clip_, which must be
// set before.
DeviceRect TreePainter::isolatedArea(const DisplayObject& o, const cairo_matrix_t& m, const DeviceRect* maskArea) {
    DeviceRect area = bounds(o, m);
    area = {area.x0 - 1, area.y0 - 1, area.x1 + 1, area.y1 + 1};  // room for antialiased edges
    if (maskArea) area = area.intersect(*maskArea);
    return snappedOut(area.intersect(clip_));
}

// Unlike a layer's key, this one takes in the whole matrix, movement included, and the area, so
// the picture serves only while the object stands still under the same clip.
Hash TreePainter::isolatedKey(const DisplayObject& o, const cairo_matrix_t& m, const DeviceRect& area) {
    Hash key;
    ContentHasher(pictures_, dirs_, scale_).subtree(key, o);
    key.matrix(m);
    for (double v : {area.x0, area.y0, area.x1, area.y1}) key.num(v);
    key.num(static_cast<std::uint64_t>(fontsystem::generation()));
    return key;
}

// Draws a group offscreen ahead of the frame in which it starts to fade, so that drawIsolated() or
// layFadedPictureWhole() finds it kept. `clip` must be the one that frame will use, since it
// shapes the area and with it the key. Masked objects and leaves are refused.
bool TreePainter::prepareIsolated(const DisplayObject& o, const cairo_matrix_t& m, const DeviceRect& clip) {
    if (!layers_ || o.mask() || (o.kind() != DisplayObject::Kind::Group && o.kind() != DisplayObject::Kind::Container))
        return false;
    clip_ = clip;
    const DeviceRect area = isolatedArea(o, m, nullptr);
    if (area.empty()) return true;
    const Hash key = isolatedKey(o, m, area);
    if (layers_->find(&o, key.h)) return true;
    // What cairo_push_group makes under a clip of exactly this area: a clear surface of its size
    // whose pixel (0, 0) is the area's corner.
    const int w = static_cast<int>(area.x1 - area.x0), h = static_cast<int>(area.y1 - area.y0);
    SurfaceRef made(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    if (cairo_surface_status(made.get()) != CAIRO_STATUS_SUCCESS) return false;
    // The offset lets the content be drawn in ordinary device coordinates, and lets composite()
    // and fadeOverOwedBlack() treat the surface like a popped group.
    cairo_surface_set_device_offset(made.get(), -area.x0, -area.y0);
    cairo_t* cr = cairo_create(made.get());
    cairo_rectangle(cr, area.x0, area.y0, w, h);
    cairo_clip(cr);
    TreePainter inner(cr, dirs_, scale_, pictures_, texts_, layers_);
    // Nested layers are cut to the same screen columns as in a real frame.
    inner.setScreen(screenArea_);
    inner.clip_ = area;
    inner.drawContent(o, m, 1.0);
    // A picture with a problem is not stored, so that the frame itself meets the problem and
    // reports it.
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS && inner.problem().empty();
    cairo_destroy(cr);
    cairo_surface_flush(made.get());
    if (ok) layers_->store(&o, key.h, std::move(made));
    return ok;
}

// Draws the object at full strength on a surface of its own and then blends that once with the
// mask and alpha. A picture kept from an earlier frame, or the copy of the screen, saves the
// drawing when the content is unchanged.
void TreePainter::drawIsolated(const DisplayObject& o, const cairo_matrix_t& m) {
    MaskPlacement mask;
    if (o.mask()) {
        mask = placeMask(o, m);
        if (mask.state == MaskPlacement::HidesAll) return;
    }
    // A mask that cannot be read leaves the object unmasked rather than losing it.
    const bool masked = mask.state == MaskPlacement::Placed;
    const DeviceRect area = isolatedArea(o, m, masked ? &mask.area : nullptr);
    if (area.empty()) return;

    const double alpha = std::min(o.alpha(), 1.0);
    // What a group that fades as a whole (a scene in a transition) drew last frame serves again
    // when nothing in it changed; only the fading is done anew.
    Hash key;
    // A group reached at all holds no leaf before `from_` (see setRange), so only `until_` can
    // leave it drawn in part.
    const bool keep = layers_ && !masked && problem_.empty() && !(until_ && holds(o, until_));
    // A masked object, one drawn only in part, or a frame that already has a problem neither looks
    // for a kept picture nor stores one.
    if (keep) {
        key = isolatedKey(o, m, area);
        const bool blackBeneath = onBlack_ && !leafMet_;
        cairo_surface_t* kept = layers_->find(&o, key.h, blackBeneath);
        if (!kept && blackBeneath && &o == fadingFromScreen_ && screen_) {
            // Over black, the colours of what the group drew on screen are those it draws
            // offscreen, and the screen is opaque, so fading the screen's copy fades the group.
            bool faded = false;
            if (!screenUnfilled_ || fillScreenCopy(area, alpha, faded)) {
                // Marked as having the black mixed in, so that later lookups can tell it from a
                // picture with clear surroundings.
                kept = layers_->store(&o, key.h, std::move(screen_), /*overBlack=*/true);
                if (faded) return;
            }
            screen_ = {};
        }
        if (kept) {
            composite(kept, area, alpha);
            return;
        }
    }
    const DeviceRect saved = clip_;
    // Cairo sizes a pushed group by the clip, so clipping first keeps the offscreen surface down
    // to the area.
    clip_ = area;
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_rectangle(cr_, area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);
    cairo_clip(cr_);
    // While this is above zero, settleBlack() and the one-pass fade hold back, as they would
    // otherwise act in the middle of an offscreen group.
    ++groupDepth_;
    cairo_push_group(cr_);
    drawContent(o, m, 1.0);
    // The popped pattern takes the matrix in force at this moment. Leaves have left theirs on the
    // context, and the pattern is used under the identity matrix below, so the two must agree.
    cairo_identity_matrix(cr_);
    cairo_pattern_t* content = cairo_pop_group(cr_);
    --groupDepth_;
    cairo_restore(cr_);
    clip_ = saved;
    cairo_surface_t* drawn = nullptr;
    const bool image = cairo_pattern_get_surface(content, &drawn) == CAIRO_STATUS_SUCCESS &&
                       cairo_surface_get_type(drawn) == CAIRO_SURFACE_TYPE_IMAGE;
    // The pattern owns the surface and is destroyed below, so the store gets a reference of its
    // own. problem_ is checked again because drawing the content may have added one.
    if (keep && problem_.empty() && image) layers_->store(&o, key.h, SurfaceRef(cairo_surface_reference(drawn)));
    if (!masked && image) {
        composite(drawn, area, alpha);
        cairo_pattern_destroy(content);
        return;
    }
    // Masked content, or a group that is not an image surface, is blended here without
    // composite(), so the black must be laid first.
    settleBlack();
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_rectangle(cr_, area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);
    cairo_clip(cr_);
    // A source stays fixed to the matrix it was set under, so switching to mask.matrix below moves
    // only the coverage.
    cairo_set_source(cr_, content);
    cairo_pattern_destroy(content);
    if (masked) {
        // cairo_mask() takes no alpha, so a fading masked object goes through one more group and
        // is faded as that is painted.
        if (alpha < 1) cairo_push_group(cr_);
        // Clipped to the mask's own rectangle so that its edge pixels can be padded outwards
        // (no fading at the border) while everything outside still hides.
        cairo_set_matrix(cr_, &mask.matrix);
        cairo_rectangle(cr_, 0, 0, mask.pixelWidth, mask.pixelHeight);
        cairo_clip(cr_);
        cairo_pattern_t* coverage = cairo_pattern_create_for_surface(mask.surface);
        if (!mask.isCopy) cairo_pattern_set_extend(coverage, CAIRO_EXTEND_PAD);
        cairo_mask(cr_, coverage);
        cairo_pattern_destroy(coverage);
        if (alpha < 1) {
            cairo_pop_group_to_source(cr_);
            cairo_paint_with_alpha(cr_, alpha);
        }
    } else {
        cairo_paint_with_alpha(cr_, alpha);
    }
    cairo_restore(cr_);
}

// Blends a finished offscreen picture onto the target: in one pass with the owed black where that
// works, otherwise by laying the black and painting over it. No translation is needed, as Cairo
// honours the device offset the picture carries.
void TreePainter::composite(cairo_surface_t* picture, const DeviceRect& area, double alpha) {
    if (fadeOverOwedBlack(picture, area, alpha)) return;
    settleBlack();
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_rectangle(cr_, area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);
    cairo_clip(cr_);
    cairo_pattern_t* content = cairo_pattern_create_for_surface(picture);
    cairo_set_source(cr_, content);
    cairo_pattern_destroy(content);
    cairo_paint_with_alpha(cr_, alpha);
    cairo_restore(cr_);
}

// The device box of what the object shows, strokes included, empty when nothing is visible. Groups
// unite their visible children, a container cuts them to its own box, and a mask cuts the result.
// Glyph overhangs are not counted; placeLayer() adds them through reachOf().
DeviceRect TreePainter::bounds(const DisplayObject& o, const cairo_matrix_t& m) {
    DeviceRect r;
    // The margin is in the object's own units and is added before the transform, so it scales
    // along: a stroke of 4 at scale 3 adds 6 pixels on each side.
    auto leaf = [&](double x, double y, double w, double h, double margin) {
        r = DeviceRect::of(m, x - margin, y - margin, w + 2 * margin, h + 2 * margin);
    };
    auto children = [&](const Group& g) {
        DeviceRect all;
        for (const auto& child : g.children()) {
            if (!child->isVisible() || !(child->alpha() > 0)) continue;
            cairo_matrix_t local, cm;
            if (!localMatrix(*child, local)) continue;
            compose(cm, local, m);
            all = all.unite(bounds(*child, cm));
        }
        return all;
    };
    switch (o.kind()) {
    case DisplayObject::Kind::Group:
        r = children(static_cast<const Group&>(o));
        break;
    case DisplayObject::Kind::Container: {
        const Box b = anchoredBox(o, o.width(), o.height());
        r = children(static_cast<const Group&>(o)).intersect(DeviceRect::of(m, b.x, b.y, b.w, b.h));
        break;
    }
    case DisplayObject::Kind::Rect: {
        const auto& s = static_cast<const Rect&>(o);
        const Box b = anchoredBox(o, s.width(), s.height());
        leaf(b.x, b.y, b.w, b.h, painted(s.stroke(), s.strokeWidth()) ? s.strokeWidth() / 2 : 0);
        break;
    }
    case DisplayObject::Kind::Circle: {
        const auto& s = static_cast<const Circle&>(o);
        const Box b = anchoredBox(o, s.width(), s.height());
        leaf(b.x, b.y, b.w, b.h, painted(s.stroke(), s.strokeWidth()) ? s.strokeWidth() / 2 : 0);
        break;
    }
    case DisplayObject::Kind::Line: {
        const auto& s = static_cast<const Line&>(o);
        leaf(std::min(s.x1(), s.x2()), std::min(s.y1(), s.y2()), std::abs(s.x2() - s.x1()), std::abs(s.y2() - s.y1()),
             s.strokeWidth() / 2);
        break;
    }
    case DisplayObject::Kind::Text:
    case DisplayObject::Kind::Image:
    case DisplayObject::Kind::Sprite: {
        const Box b = anchoredBox(o, o.width(), o.height());
        leaf(b.x, b.y, b.w, b.h, 0);
        break;
    }
    }
    if (!r.empty() && o.mask()) {
        const MaskPlacement mask = placeMask(o, m);
        if (mask.state == MaskPlacement::HidesAll) return {};
        if (mask.state == MaskPlacement::Placed) r = r.intersect(mask.area);
    }
    return r;
}

// Lets a leaf skip its work when its box lies outside clip_. The extra pixel on each side keeps
// objects whose antialiased edge alone reaches in.
bool TreePainter::visible(const cairo_matrix_t& m, double x, double y, double w, double h, double margin) const {
    const DeviceRect r = DeviceRect::of(m, x - margin, y - margin, w + 2 * margin, h + 2 * margin);
    return !DeviceRect{r.x0 - 1, r.y0 - 1, r.x1 + 1, r.y1 + 1}.intersect(clip_).empty();
}

// Makes p the Cairo source for a shape with the box bx, by, bw, bh. False means there is nothing
// to paint, and the caller must then skip its fill or stroke, since the source is still the
// previous one.
bool TreePainter::setPaint(const Paint& p, double bx, double by, double bw, double bh, double alpha) {
    if (const auto* c = std::get_if<Color>(&p)) {
        if (!(c->a * alpha > 0)) return false;
        cairo_set_source_rgba(cr_, c->r, c->g, c->b, c->a * alpha);
        return true;
    }
    if (const auto* g = std::get_if<Gradient>(&p)) {
        double x0 = bx, y0 = by, x1 = bx, y1 = by;
        // Only one end moves, so the gradient runs straight along one axis. For Up on a box with y
        // 10 and height 40, the first colour sits at 50 and the second at 10.
        switch (g->direction) {
        case GradientDirection::Up: y0 = by + bh; break;  // from the bottom edge to the top
        case GradientDirection::Down: y1 = by + bh; break;
        case GradientDirection::Right: x1 = bx + bw; break;
        case GradientDirection::Left: x0 = bx + bw; break;
        }
        cairo_pattern_t* pattern = cairo_pattern_create_linear(x0, y0, x1, y1);
        cairo_pattern_add_color_stop_rgba(pattern, 0, g->from.r, g->from.g, g->from.b, g->from.a * alpha);
        cairo_pattern_add_color_stop_rgba(pattern, 1, g->to.r, g->to.g, g->to.b, g->to.a * alpha);
        cairo_set_source(cr_, pattern);
        cairo_pattern_destroy(pattern);
        return true;
    }
    if (const auto* ip = std::get_if<ImagePaint>(&p)) {
        const auto path = dirs_.resolve(ip->file, ip->baseDir);
        if (!path) {
            note("picture file refused: " + ip->file);
            return false;
        }
        const Picture* picture = pictures_.picture(path->string(), scale_);
        if (!picture || bw <= 0 || bh <= 0) {
            if (!picture) note(pictures_.lastError());
            return false;
        }
        // Stretched over the box; alpha below 1 was handled by isolating the object.
        cairo_set_source_surface(cr_, picture->surface.get(), 0, 0);
        cairo_matrix_t pm;
        // A pattern matrix leads from the user's coordinates to picture pixels. For a box at 20
        // that is 100 wide and a picture of 400 pixels, x 70 reads column (70 - 20) * 4 = 200.
        cairo_matrix_init_scale(&pm, picture->pixelWidth / bw, picture->pixelHeight / bh);
        cairo_matrix_translate(&pm, -bx, -by);
        cairo_pattern_set_matrix(cairo_get_source(cr_), &pm);
        cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
        return true;
    }
    return false;
}

void TreePainter::drawRect(const DisplayObject& o, const cairo_matrix_t& m, double alpha) {
    const auto& r = static_cast<const Rect&>(o);
    if (!(r.width() > 0) || !(r.height() > 0)) return;
    const Box b = anchoredBox(o, r.width(), r.height());
    const bool stroked = painted(r.stroke(), r.strokeWidth());
    if (!visible(m, b.x, b.y, b.w, b.h, stroked ? r.strokeWidth() / 2 : 0)) return;
    cairo_set_matrix(cr_, &m);
    roundedRectPath(cr_, b, r.cornerRadius());
    fillAndStrokePath(r.fill(), stroked ? &r.stroke() : nullptr, r.strokeWidth(), b.x, b.y, b.w, b.h, alpha);
}

// Expects the path on the context with the matrix already set, so the stroke width scales with the
// object. The fill keeps the path for the stroke, which goes on top and covers the inner half of
// its width. The path is dropped at the end even when neither was painted, or it would join the
// next shape.
void TreePainter::fillAndStrokePath(const Paint& fill, const Paint* stroke, double strokeWidth, double x, double y,
                                    double w, double h, double alpha) {
    if (setPaint(fill, x, y, w, h, alpha)) cairo_fill_preserve(cr_);
    if (stroke && setPaint(*stroke, x, y, w, h, alpha)) {
        cairo_set_line_width(cr_, strokeWidth);
        cairo_stroke(cr_);
    }
    cairo_new_path(cr_);
}

void TreePainter::drawCircle(const DisplayObject& o, const cairo_matrix_t& m, double alpha) {
    const auto& c = static_cast<const Circle&>(o);
    if (!(c.radius() > 0)) return;
    const Box b = anchoredBox(o, c.width(), c.height());
    const bool stroked = painted(c.stroke(), c.strokeWidth());
    if (!visible(m, b.x, b.y, b.w, b.h, stroked ? c.strokeWidth() / 2 : 0)) return;
    cairo_set_matrix(cr_, &m);
    // Without a new sub-path Cairo would draw a line from a point left on the context to the start
    // of the arc.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, b.x + c.radius(), b.y + c.radius(), c.radius(), 0, 2 * std::numbers::pi);
    fillAndStrokePath(c.fill(), stroked ? &c.stroke() : nullptr, c.strokeWidth(), b.x, b.y, b.w, b.h, alpha);
}

void TreePainter::drawLine(const DisplayObject& o, const cairo_matrix_t& m, double alpha) {
    const auto& l = static_cast<const Line&>(o);
    const double half = l.strokeWidth() / 2;
    if (!(half > 0)) return;
    // The paint spans the stroked segment, so a gradient along a flat line still has room.
    const Box b{std::min(l.x1(), l.x2()) - half, std::min(l.y1(), l.y2()) - half,
                std::abs(l.x2() - l.x1()) + 2 * half, std::abs(l.y2() - l.y1()) + 2 * half};
    // The box already includes half the stroke on every side (a flat line of 100 with a stroke of
    // 4 gives 104x4), so no further margin is asked for.
    if (!visible(m, b.x, b.y, b.w, b.h, 0)) return;
    cairo_set_matrix(cr_, &m);
    if (!setPaint(l.stroke(), b.x, b.y, b.w, b.h, alpha)) return;
    cairo_move_to(cr_, l.x1(), l.y1());
    cairo_line_to(cr_, l.x2(), l.y2());
    cairo_set_line_width(cr_, l.strokeWidth());
    cairo_stroke(cr_);
}

void TreePainter::drawText(const DisplayObject& o, const cairo_matrix_t& m, double alpha) {
    const auto& t = static_cast<const Text&>(o);
    if (t.text().empty()) return;
    const TextStyle& style = t.style();
    PangoLayout* layout = texts_.layout(t.text(), style);
    // Sized from the layout drawn, which follows the font configuration in force now.
    const TextMetrics size = fontsystem::blockMetrics(layout, style);
    const Box b = anchoredBox(o, size.width, size.height);
    // Glyphs may reach a little past the layout's box (overhangs, accents).
    if (!visible(m, b.x, b.y, b.w, b.h, style.fontSize * 0.5)) return;
    cairo_set_matrix(cr_, &m);
    if (!setPaint(t.fill(), b.x, b.y, b.w, b.h, alpha)) return;
    // With a fixed height, lines that run past the box are cut off; without one, overhanging
    // glyphs stay whole.
    const bool clipped = style.fixedHeight > 0;
    if (clipped) {
        cairo_save(cr_);
        cairo_rectangle(cr_, b.x, b.y, b.w, b.h);
        cairo_clip(cr_);
    }
    cairo_move_to(cr_, b.x, b.y);
    pango_cairo_show_layout(cr_, layout);
    if (clipped) cairo_restore(cr_);
    // The move above leaves a current point that the next path would otherwise start from.
    cairo_new_path(cr_);
}

void TreePainter::drawImage(const DisplayObject& o, const cairo_matrix_t& m, double alpha) {
    const auto& img = static_cast<const Image&>(o);
    if (!(img.width() > 0) || !(img.height() > 0) || img.resolvedPath().empty()) return;
    const Box b = anchoredBox(o, img.width(), img.height());
    if (!visible(m, b.x, b.y, b.w, b.h, 0)) return;
    const Picture* picture = pictures_.picture(img.resolvedPath(), scale_);
    if (!picture) {
        note(pictures_.lastError());
        return;
    }
    // Passing the path lets a copy resampled to the device size be looked up and used again.
    // Sprites pass null, so a frame of another size is filtered each time it is drawn.
    drawSurfaceInBox(picture->surface.get(), picture->pixelWidth, picture->pixelHeight, b.x, b.y, b.w, b.h, m, alpha,
                     &img.resolvedPath());
}

void TreePainter::drawSprite(const DisplayObject& o, const cairo_matrix_t& m, double alpha) {
    const auto& sprite = static_cast<const Sprite&>(o);
    const ImageSheet& sheet = sprite.sheet();
    const int n = sprite.sheetFrame();
    // Frame numbers start at 1, hence the n - 1 below; a number outside the sheet draws nothing.
    if (n < 1 || n > static_cast<int>(sheet.frames.size())) return;
    const SheetFrame& f = sheet.frames[static_cast<std::size_t>(n - 1)];
    if (!(sprite.width() > 0) || !(sprite.height() > 0) || !(f.w > 0) || !(f.h > 0)) return;
    const Box b = anchoredBox(o, sprite.width(), sprite.height());
    if (!visible(m, b.x, b.y, b.w, b.h, 0)) return;
    const auto path = dirs_.resolve(sheet.file, sheet.baseDir);
    if (!path) {
        note("sheet file refused: " + sheet.file);
        return;
    }
    SheetPixels frame;
    if (!pictures_.sheetFrame(path->string(), scale_, sheet, f, frame)) {
        note(pictures_.lastError());
        return;
    }
    if (!frame.surface) return;
    drawSurfaceInBox(frame.surface.get(), frame.width, frame.height, b.x, b.y, b.w, b.h, m, alpha, nullptr);
}

// Lays a surface of sw by sh pixels over the box. Upright boxes are rounded to whole device pixels
// and copied one to one where possible; turned, mirrored or vanishingly small ones go through
// Cairo's matrix with filtering.
void TreePainter::drawSurfaceInBox(cairo_surface_t* s, double sw, double sh, double bx, double by, double bw,
                                   double bh, const cairo_matrix_t& m, double alpha, const std::string* cacheKey) {
    const bool upright = m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0;
    const double dw = std::round(bw * m.xx), dh = std::round(bh * m.yy);
    if (upright && dw >= 1 && dh >= 1) {
        // Upright pictures are laid on whole pixels. One already at the screen size, or a copy
        // resampled to it once, is a plain pixel copy.
        const double dx = std::round(m.xx * bx + m.x0), dy = std::round(m.yy * by + m.y0);
        cairo_surface_t* exact = nullptr;
        // A box 50 wide at scale 1.5 covers 75 pixels, so a picture 75 wide needs no resampling at
        // all.
        if (dw == std::round(sw) && dh == std::round(sh))
            exact = s;
        else if (cacheKey)
            exact = pictures_.resampledCopy(*cacheKey, scale_, static_cast<int>(dw), static_cast<int>(dh));
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(exact ? exact : s);
        cairo_matrix_t toPicture;  // device -> picture pixels
        if (exact) {
            cairo_matrix_init_translate(&toPicture, -dx, -dy);
            cairo_pattern_set_filter(pattern, CAIRO_FILTER_FAST);
        } else {
            // Leads from device to picture pixels: a picture of 200 on 100 device pixels advances
            // 2 for each. That is below three quarters of its size, so the better filter is
            // chosen; nearer sizes make do with bilinear. Padding keeps the borders from fading
            // into transparency.
            cairo_matrix_init_scale(&toPicture, sw / dw, sh / dh);
            cairo_matrix_translate(&toPicture, -dx, -dy);
            cairo_pattern_set_filter(pattern, dw < sw * 0.75 || dh < sh * 0.75 ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR);
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        }
        cairo_pattern_set_matrix(pattern, &toPicture);
        cairo_identity_matrix(cr_);
        cairo_set_source(cr_, pattern);
        cairo_pattern_destroy(pattern);
        cairo_rectangle(cr_, dx, dy, dw, dh);
        fillPathWithAlpha(alpha);
        return;
    }
    cairo_set_matrix(cr_, &m);
    cairo_translate(cr_, bx, by);
    cairo_scale(cr_, bw / sw, bh / sh);
    cairo_set_source_surface(cr_, s, 0, 0);
    // Device pixels per picture pixel along the axis that shrinks more, measured by length so that
    // it holds for turned objects too.
    const double shrink = std::min(std::hypot(m.xx, m.yx) * bw / sw, std::hypot(m.xy, m.yy) * bh / sh);
    cairo_pattern_set_filter(cairo_get_source(cr_), shrink < 0.75 ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr_, 0, 0, sw, sh);
    fillPathWithAlpha(alpha);
}

// Expects the source and path to be set. cairo_fill() has no alpha, so a faint fill turns the path
// into a clip and paints through it. Both branches use the path up.
void TreePainter::fillPathWithAlpha(double alpha) {
    if (alpha < 1) {
        cairo_save(cr_);
        cairo_clip(cr_);
        cairo_paint_with_alpha(cr_, alpha);
        cairo_restore(cr_);
    } else {
        cairo_fill(cr_);
    }
}

}  // namespace tessel::render
