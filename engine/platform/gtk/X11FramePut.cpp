/*
 * Copies a frame's pixels to the X server unconverted. Surface type, pixel format, visual, scale
 * and matrix are all checked before anything is sent, so each refusal leaves the target untouched
 * for the caller's own painting. The copy bypasses cairo, hence the flushes before it and the
 * dirty mark after it.
 */
#include "platform/gtk/X11FramePut.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>

#include <cmath>

namespace tessel::gtk {
namespace {

// On a little-endian host the ARGB32 pixel 0xff112233 lies in memory as 33 22 11 ff, which is what
// a 24-bit LSBFirst visual with these masks reads; the top byte is ignored.
bool takesArgbAsItIs(Display* display, const Visual* visual, int depth) {
    const unsigned one = 1;
    const bool littleEndianHost = *reinterpret_cast<const unsigned char*>(&one) == 1;
    return visual && depth == 24 && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
           visual->blue_mask == 0xff && littleEndianHost && ImageByteOrder(display) == LSBFirst;
}

}  // namespace

bool putFrameX11(cairo_t* cr, cairo_surface_t* frame) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_XLIB) return false;
    if (cairo_image_surface_get_format(frame) != CAIRO_FORMAT_ARGB32) return false;
    Display* display = cairo_xlib_surface_get_display(target);
    Visual* visual = cairo_xlib_surface_get_visual(target);
    if (!takesArgbAsItIs(display, visual, cairo_xlib_surface_get_depth(target))) return false;
    double scaleX = 1, scaleY = 1;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Translation is not refused here, since it only moves the destination worked out below.
    if (scaleX != 1 || scaleY != 1 || m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return false;

    // The widget's origin in the target's pixels: GTK paints into a surface offset to the area.
    double x = 0, y = 0, offsetX = 0, offsetY = 0;
    // The matrix gives the translation and the surface its own offset: 5 from the one and 20 from
    // the other put the frame at 25.
    cairo_user_to_device(cr, &x, &y);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    const int width = cairo_image_surface_get_width(frame), height = cairo_image_surface_get_height(frame);
    cairo_surface_flush(frame);
    cairo_surface_flush(target);  // what cairo queued for the target goes first
    XImage* image = XCreateImage(display, visual, 24, ZPixmap, 0, reinterpret_cast<char*>(cairo_image_surface_get_data(frame)),
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32,
                                 cairo_image_surface_get_stride(frame));
    if (!image) return false;
    const Drawable drawable = cairo_xlib_surface_get_drawable(target);
    GC gc = XCreateGC(display, drawable, 0, nullptr);
    XPutImage(display, drawable, gc, image, 0, 0, static_cast<int>(std::lround(x + offsetX)),
              static_cast<int>(std::lround(y + offsetY)), static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFreeGC(display, gc);
    image->data = nullptr;  // the pixels stay the frame's
    XDestroyImage(image);
    // Makes cairo drop whatever it remembers of the target's old contents.
    cairo_surface_mark_dirty(target);
    return true;
}

}  // namespace tessel::gtk
