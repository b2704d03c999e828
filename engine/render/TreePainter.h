#pragma once
// Internal to the renderer: draws a display tree onto a cairo_t whose current matrix maps
// content units to device pixels. Culls what lies outside the clip, isolates groups that need
// it (alpha below 1, masks) in offscreen groups no larger than what they cover.
#include <cairo.h>

#include <string>

#include "display/DisplayObject.h"
#include "render/ContentHash.h"
#include "render/LayerCache.h"
#include "render/RenderCaches.h"

namespace tessel::render {

// An axis-aligned rectangle in device pixels.
struct DeviceRect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return !(x1 > x0 && y1 > y0); }
    DeviceRect intersect(const DeviceRect& o) const;
    DeviceRect unite(const DeviceRect& o) const;
    static DeviceRect of(const cairo_matrix_t& m, double x, double y, double w, double h);
};

// The object's transform relative to its parent; false when it cannot be drawn (scale 0, NaN).
bool localMatrix(const DisplayObject& o, cairo_matrix_t& out);
// out = local then parent. A turn undone by another (a child turned back against its parent's
// turn) comes out exactly upright, so the object is drawn as upright ones are.
void compose(cairo_matrix_t& out, const cairo_matrix_t& local, const cairo_matrix_t& parent);

// Where an object cached as a layer lands: its picture is drawn at the object's turn and scale and
// laid on whole device pixels.
struct LayerPlacement {
    bool ok = false;        // false: drawn as any other object (too large, masked, no layer cache)
    DeviceRect area;        // the layer's pixels on the device; empty when it draws nothing
    std::uint64_t key = 0;  // what the layer holds
    cairo_matrix_t content{};  // object coordinates -> layer pixels
};

class TreePainter {
public:
    // Without a layer cache every object is drawn directly.
    TreePainter(cairo_t* cr, const Directories& dirs, double scale, PictureCache& pictures, TextCache& texts,
                LayerCache* layers = nullptr)
        : cr_(cr), dirs_(dirs), scale_(scale), pictures_(pictures), texts_(texts), layers_(layers) {}

    // Draws obj, whose parent's matrix is current on cr_. `clip` is what may be touched.
    // With `ignoreVisibility` the object itself is drawn even when hidden (captures of it).
    void draw(const DisplayObject& obj, const DeviceRect& clip, bool ignoreVisibility = false);

    // Device bounds of obj and its visible children, given obj's full matrix (its own included):
    // the boxes of what is drawn (strokes included), cut by containers and masks.
    DeviceRect bounds(const DisplayObject& obj, const cairo_matrix_t& m);

    // The placement of an object cached as a layer, given its full matrix.
    LayerPlacement placeLayer(const DisplayObject& obj, const cairo_matrix_t& m);
    // The device pixels of the screen, when the drawing goes to one: a layer wider than it keeps
    // only the columns on screen (a door turned across it slides up and down, never sideways).
    void setScreen(const DeviceRect& screen) { screenArea_ = screen; }
    // Makes the layer of o, cached as a layer, at its full matrix m unless the one kept matches,
    // without drawing it: for a layer drawn ahead of the frame that shows it. False when it is
    // not kept (too large to be a layer, or a problem met, noted).
    bool prepareLayer(const DisplayObject& o, const cairo_matrix_t& m);

    // Draws the offscreen picture of a group that will fade (see drawIsolated) as the frame with
    // `clip` would, unless the one kept matches, without drawing it: for a scene about to fade in.
    // False when it cannot be kept (masked, a problem met).
    bool prepareIsolated(const DisplayObject& o, const cairo_matrix_t& m, const DeviceRect& clip);

    // Draws only part of the drawing order: from leaf `from` (null: the start) up to, not
    // including, leaf `until` (null: the end). Both must be leaves (or layers) that share no
    // faded or masked group with leaves before them, so that the parts add up to the whole.
    void setRange(const DisplayObject* from, const DisplayObject* until);

    // Told by the renderer when the drawing starts on black (nothing of the stage under it).
    // `screen`, when given, is a copy of the frame on screen, whose pixels are what `fading`
    // (a group that starts to fade, first in the drawing order) draws over black.
    // With `screenUnfilled`, `screen` is a surface of the screen's size still to be filled from
    // the target, which holds the frame on screen until the black is laid (see oweBlack).
    void startOnBlack(const DisplayObject* fading = nullptr, SurfaceRef screen = {}, bool screenUnfilled = false);
    // The black under the drawing is left to the painter: laid just before the first thing drawn,
    // or, when that is a fading group covering everything to be drawn, faded over in one pass.
    // Only where the content area covers the whole clip (no bars to paint).
    void oweBlack() { blackOwed_ = true; }
    // Lays the black still owed (nothing was drawn over it).
    void settleBlack();

    // The first problem met while drawing (missing picture, bad mask), or empty.
    const std::string& problem() const { return problem_; }

private:
    void drawWith(const DisplayObject& o, const cairo_matrix_t& m);
    bool outOfRange(const DisplayObject& o);
    void drawContent(const DisplayObject& o, const cairo_matrix_t& m, double alpha);
    void drawIsolated(const DisplayObject& o, const cairo_matrix_t& m);
    DeviceRect isolatedArea(const DisplayObject& o, const cairo_matrix_t& m, const DeviceRect* maskArea);
    Hash isolatedKey(const DisplayObject& o, const cairo_matrix_t& m, const DeviceRect& area);
    // A group done fading in (marked drawn ahead, now opaque) over the black owed, from the
    // picture its fade kept: over black, OVER leaves the same colours whether what lies beneath
    // is black or nothing, so its leaves drawn on black are its picture laid opaque. False when
    // no kept picture matches or it does not cover everything to be drawn.
    bool layFadedPictureWhole(const DisplayObject& o, const cairo_matrix_t& m);
    // Lays a group's picture (drawn offscreen, or kept) over its area at alpha.
    void composite(cairo_surface_t* picture, const DeviceRect& area, double alpha);
    // The black owed and the group's picture faded over it, in one pass; false when that cannot
    // be done (the picture does not cover the whole clip, another kind of target or picture).
    // With `keepIn`, the picture is the target itself and is copied there as it is faded.
    bool fadeOverOwedBlack(cairo_surface_t* picture, const DeviceRect& area, double alpha,
                           cairo_surface_t* keepIn = nullptr);
    // The screen's copy for a group fading from it, filled from the target: in the same pass as
    // the group's first fade when that can be done in one, else copied whole first. False when
    // the target no longer holds the screen.
    bool fillScreenCopy(const DeviceRect& area, double alpha, bool& faded);
    bool needsIsolation(const DisplayObject& o) const;
    void drawLayer(const DisplayObject& o, const LayerPlacement& p);
    // The kept layer, else one drawn now; one drawn with a problem is not kept but left in unkept.
    cairo_surface_t* layerPicture(const DisplayObject& o, const LayerPlacement& p, SurfaceRef& unkept);
    struct MaskPlacement {
        enum State { Unreadable, HidesAll, Placed } state = Unreadable;
        cairo_surface_t* surface = nullptr;  // owned by the picture cache
        cairo_matrix_t matrix{};             // mask pixels -> device
        int pixelWidth = 0, pixelHeight = 0;  // of surface
        bool isCopy = false;                  // a coverage copy laid pixel for pixel
        DeviceRect area;
    };
    MaskPlacement placeMask(const DisplayObject& o, const cairo_matrix_t& m);
    void note(const std::string& what);

    void drawRect(const DisplayObject& o, const cairo_matrix_t& m, double alpha);
    void drawCircle(const DisplayObject& o, const cairo_matrix_t& m, double alpha);
    void drawLine(const DisplayObject& o, const cairo_matrix_t& m, double alpha);
    // Fills the current path, then strokes it when a stroke is given, and clears it.
    void fillAndStrokePath(const Paint& fill, const Paint* stroke, double strokeWidth, double x, double y, double w,
                           double h, double alpha);
    void drawText(const DisplayObject& o, const cairo_matrix_t& m, double alpha);
    void drawImage(const DisplayObject& o, const cairo_matrix_t& m, double alpha);
    void drawSprite(const DisplayObject& o, const cairo_matrix_t& m, double alpha);
    // Draws a whole surface (sw x sh pixels) stretched over a box. With a cache key, a steady
    // size gets a resampled copy drawn pixel for pixel.
    void drawSurfaceInBox(cairo_surface_t* s, double sw, double sh, double bx, double by, double bw, double bh,
                          const cairo_matrix_t& m, double alpha, const std::string* cacheKey);
    // Fills the current path with the current source, faded to alpha.
    void fillPathWithAlpha(double alpha);
    // Sets the source to a paint over the box; false when the paint draws nothing.
    bool setPaint(const Paint& p, double bx, double by, double bw, double bh, double alpha);
    bool visible(const cairo_matrix_t& m, double x, double y, double w, double h, double margin) const;

    cairo_t* cr_;
    const Directories& dirs_;
    double scale_;
    PictureCache& pictures_;
    TextCache& texts_;
    LayerCache* layers_;
    DeviceRect clip_;
    DeviceRect screenArea_;
    std::string problem_;
    const DisplayObject* from_ = nullptr;   // skipping until it is met
    const DisplayObject* until_ = nullptr;  // stopping once it is met
    bool stopped_ = false;
    bool onBlack_ = false;   // black under the drawing
    bool leafMet_ = false;   // something drawn (or culled) already, so no longer black beneath
    bool blackOwed_ = false;  // see oweBlack
    int groupDepth_ = 0;      // offscreen groups being drawn into
    const DisplayObject* fadingFromScreen_ = nullptr;
    SurfaceRef screen_;
    bool screenUnfilled_ = false;
};

}  // namespace tessel::render
