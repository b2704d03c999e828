/*
 * Lends a pooled image to a group that is drawn offscreen. begin turns down targets it cannot
 * serve, then takes a surface, clears it and opens a context on it; finish closes that context and
 * gives the surface to the caller. The object owns the context until a move, finish or the
 * destructor takes it, and the pointer is set to null on the first two, so it is destroyed once.
 */
#include "render/OffscreenGroup.h"

#include <cmath>
#include <utility>

namespace tessel::render {
namespace {

// Whether the clip of cr is exactly `area` (listed only when it is whole-pixel rectangles).
bool clipIs(cairo_t* cr, const DeviceRect& area) {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr);
    bool is = list->status == CAIRO_STATUS_SUCCESS && list->num_rectangles == 1;
    if (is) {
        const cairo_rectangle_t& r = list->rectangles[0];
        is = r.x == area.x0 && r.y == area.y0 && r.x + r.width == area.x1 && r.y + r.height == area.y1;
    }
    cairo_rectangle_list_destroy(list);
    return is;
}

}  // namespace

std::optional<OffscreenGroup> OffscreenGroup::begin(cairo_t* target, SurfacePool& pool, const DeviceRect& area) {
    cairo_surface_t* onto = cairo_get_group_target(target);
    double sx = 0, sy = 0;
    cairo_surface_get_device_scale(onto, &sx, &sy);
    if (cairo_surface_get_type(onto) != CAIRO_SURFACE_TYPE_IMAGE || sx != 1 || sy != 1 || !clipIs(target, area))
        return std::nullopt;
    const int w = static_cast<int>(area.x1 - area.x0), h = static_cast<int>(area.y1 - area.y0);
    SurfaceRef surface = pool.take(w, h, /*cleared=*/false);
    if (!surface || cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    // Shifts the drawing so that the area's corner falls on pixel 0,0: with x0 = 40, a point drawn
    // at 45 lands in column 5.
    cairo_surface_set_device_offset(surface.get(), -area.x0, -area.y0);
    cairo_t* cr = cairo_create(surface.get());
    // Cleared through Cairo, which then knows the surface is clear, as it knows a fresh group's.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    // The operator stays set on the context, so CLEAR would wipe whatever the caller draws next.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    return OffscreenGroup(std::move(surface), cr);
}

OffscreenGroup::OffscreenGroup(OffscreenGroup&& o) noexcept
    : surface_(std::move(o.surface_)), cr_(std::exchange(o.cr_, nullptr)) {}

OffscreenGroup::~OffscreenGroup() {
    if (cr_) cairo_destroy(cr_);
}

SurfaceRef OffscreenGroup::finish(std::string& problem) {
    // The error is kept in the context, so it is read before the context goes.
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS)
        problem = std::string("cairo: ") + cairo_status_to_string(cairo_status(cr_));
    cairo_destroy(std::exchange(cr_, nullptr));
    cairo_surface_flush(surface_.get());
    return std::move(surface_);
}

}  // namespace tessel::render
