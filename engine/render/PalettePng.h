#pragma once
// Internal to the renderer: a whole palette PNG decoded in one pass. The file is checked chunk by
// chunk, its image data inflated in one call (libdeflate) and the rows unfiltered and expanded
// straight into the final surface. Anything out of the ordinary is left to libpng, so what it
// refuses, and how it says so, stays the same.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "render/Picture.h"

namespace tessel::render {

// Premultiplied ARGB of each of the 256 indices, as Cairo's reader rounds it. Indices past the
// palette are opaque black and those past the transparency list opaque, as libpng reads them.
struct PalettePixels {
    std::array<std::uint32_t, 256> argb{};
    bool translucent = false;  // some entry is not opaque
};
PalettePixels palettePixels(const std::uint8_t* rgb, int colours, const std::uint8_t* alpha, int alphas);

// One row of `depth`-bit indices (the first in the high bits) as the pixels of `argb`.
void expandRow(const std::array<std::uint32_t, 256>& argb, const std::uint8_t* row, int depth, int width, std::uint32_t* out);

// A new image surface whose pixels are not cleared: every one must be written.
SurfaceRef surfaceToOverwrite(cairo_format_t format, int width, int height);

// An ARGB32 surface whose pixels turned out all opaque, handed out as RGB24 over the same memory
// (which Cairo copies instead of blending); otherwise the surface itself.
SurfaceRef asOpaqueWhenNoAlpha(SurfaceRef argb, bool allOpaque);

// The rows of a plain palette PNG inflated and unfiltered: row y's `depth`-bit indices start at
// data + y * stride + 1, after its filter byte. No data when the file is left to libpng.
struct PaletteRows {
    int width = 0, height = 0, depth = 0;
    std::size_t stride = 0;
    std::unique_ptr<std::uint8_t[]> data;
    PalettePixels pixels;
};
PaletteRows readPaletteRows(const std::uint8_t* file, std::size_t size);

// The picture, or an empty reference when the file is not a plain palette PNG (interlaced, an
// unknown critical chunk, a bad checksum, data too short or too long, ...): read it with libpng.
SurfaceRef decodePalettePng(const std::uint8_t* file, std::size_t size);

}  // namespace tessel::render
