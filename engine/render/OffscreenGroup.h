#pragma once
// Internal to the renderer: the offscreen surface a faded or masked group is drawn into before it
// is laid over what is beneath. It takes the renderer's pooled memory instead of a fresh surface
// from Cairo each time, whose pages fault in the frame (a scene fading in draws a screen's worth).
// It serves a group drawn whole onto a plain image (no device scale) where the clip is just the
// group's box in whole pixels; anything else (a turned container's clip, a group cut by the
// repainted area, another target) is left to Cairo's own group.
#include <cairo.h>

#include <optional>
#include <string>

#include "render/Picture.h"
#include "render/SurfacePool.h"
#include "render/TreePainter.h"

namespace tessel::render {

class OffscreenGroup {
public:
    // For `area` on `target`, whose current matrix must be the identity and whose clip must be
    // `area` exactly; none when it cannot serve or no memory can be had.
    static std::optional<OffscreenGroup> begin(cairo_t* target, SurfacePool& pool, const DeviceRect& area);

    OffscreenGroup(OffscreenGroup&& o) noexcept;
    OffscreenGroup& operator=(OffscreenGroup&&) = delete;
    ~OffscreenGroup();

    // Draws in the target's device coordinates.
    cairo_t* cr() const { return cr_; }

    // Ends the drawing; a problem Cairo met is set in `problem`. The surface carries its device
    // offset, so a pattern of it lands where it was drawn, and every pixel of it is drawn.
    SurfaceRef finish(std::string& problem);

private:
    OffscreenGroup(SurfaceRef surface, cairo_t* cr) : surface_(std::move(surface)), cr_(cr) {}
    SurfaceRef surface_;
    cairo_t* cr_ = nullptr;
};

}  // namespace tessel::render
