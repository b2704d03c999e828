#pragma once
// The window's frame straight into an X11 drawable with XPutImage. Painting a large image through
// cairo sets up a shared-memory pool on first use (a 32 MB segment and its allocator), which cost
// more of the launch than the upload itself.
#include <cairo.h>

namespace tessel::gtk {

// Puts the opaque ARGB32 `frame` at the user-space origin of `cr`, the widget's paint context.
// False, with nothing drawn, when the target is not an X11 surface that takes the pixels as they
// are (24-bit true colour, same byte order, no scaling): the caller then paints with cairo.
bool putFrameX11(cairo_t* cr, cairo_surface_t* frame);

}  // namespace tessel::gtk
