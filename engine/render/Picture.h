#pragma once
// Internal to the renderer: decoding picture files into Cairo surfaces, and the "@2x"/"@4x"
// variant rule.
#include <cairo/cairo.h>  // the full path, for the tests that read surfaces

#include <string>
#include <utility>
#include <vector>

#include "display/Image.h"

namespace tessel::render {

// An owned reference to a Cairo surface.
class SurfaceRef {
public:
    SurfaceRef() = default;
    explicit SurfaceRef(cairo_surface_t* adopt) : s_(adopt) {}
    SurfaceRef(const SurfaceRef& o) : s_(o.s_ ? cairo_surface_reference(o.s_) : nullptr) {}
    SurfaceRef(SurfaceRef&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
    SurfaceRef& operator=(SurfaceRef o) noexcept {
        std::swap(s_, o.s_);
        return *this;
    }
    ~SurfaceRef() {
        if (s_) cairo_surface_destroy(s_);
    }
    cairo_surface_t* get() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }

private:
    cairo_surface_t* s_ = nullptr;
};

using tessel::kMaxPictureSide;  // the display tree's limits, which the decoder keeps too
using tessel::kMaxPicturePixels;

// Decodes a PNG or JPEG file (told apart by content, not by name) into an ARGB32 or RGB24 image
// surface. On failure returns an empty reference and says why in `error`.
SurfaceRef decodePicture(const std::string& path, std::string& error);

// A whole file's bytes; none when it cannot be read or is empty.
std::vector<unsigned char> readFileBytes(const std::string& path);

// "dir/name.png" with suffix "@2x" -> "dir/name@2x.png"; a name without extension gets it appended.
std::string variantPath(const std::string& path, const std::string& suffix);

// The variant factors worth trying at a display scale, densest first, ending with 1.
int wantedVariant(double scale);

// The picture's luminance as coverage (A8): white shows, black and transparent hide.
SurfaceRef luminanceMask(cairo_surface_t* picture);

// A copy of the picture (or coverage) resampled to w x h pixels with a good filter, same format.
SurfaceRef resampled(cairo_surface_t* picture, int w, int h);

}  // namespace tessel::render
