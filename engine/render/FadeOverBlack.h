#pragma once
// Internal to the renderer: rows of ARGB32 pixels copied, and a picture faded over black in one pass. Painting black and then
// compositing the picture OVER it with a solid mask reads and writes the screen twice; the result
// only depends on the picture: every colour channel is the channel times the mask's coverage
// (rounded as pixman rounds), and the alpha is opaque.
#include <cairo.h>

#include <cstdint>

namespace tessel::render {

// Copies the w x h block at (x, y) of ARGB32 pixels between two buffers of the same layout.
void copyRows(std::uint8_t* to, int toStride, const std::uint8_t* from, int fromStride, int x, int y, int w, int h);

// The 8-bit coverage Cairo's image backend gives cairo_paint_with_alpha(alpha).
std::uint8_t paintCoverage(double alpha);

// dst = src faded to `coverage` over black, for a w x h block of ARGB32 pixels. dst may be src.
// With `keep`, src is also copied there first, row by row (the screen kept as it was while it is
// faded in place).
void fadeOverBlack(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int w, int h,
                   std::uint8_t coverage, std::uint8_t* keep = nullptr, int keepStride = 0);

}  // namespace tessel::render
