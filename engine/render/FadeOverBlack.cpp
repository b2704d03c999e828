/*
 * Fades rows of ARGB32 pixels over black in integer arithmetic that rounds as pixman does, and
 * copies blocks of rows. The factor is an 8-bit coverage, which paintCoverage obtains from Cairo
 * for a given alpha; fadeOverBlack then applies it row by row through fadeRow. With SSE2 that
 * takes four pixels at a time and leaves the remainder to fadePixel, so the two must round alike
 * or the right edge would differ.
 */
#include "render/FadeOverBlack.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessel::render {
namespace {

// pixman's x * m / 255: t = x * m + 0x80; (t + (t >> 8)) >> 8.
inline std::uint32_t fadePixel(std::uint32_t p, std::uint32_t m) {
    // Red and blue share one multiply: each lane reaches at most 255 * 255 + 128 = 65153, so blue
    // never carries into red. For a channel of 200 and m = 128, t is 25728 and the result is
    // (25728 + 100) >> 8 = 100.
    std::uint32_t rb = (p & 0x00ff00ffu) * m + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    std::uint32_t g = ((p >> 8) & 0xffu) * m + 0x80u;
    g = ((g + (g >> 8)) >> 8) & 0xffu;
    return 0xff000000u | rb | (g << 8);
}

// Each group of pixels is loaded before it is stored at the same offset, so dst may be src itself,
// but not a buffer overlapping it at a shift.
void fadeRow(const std::uint8_t* src, std::uint8_t* dst, int w, std::uint32_t m) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i mask = _mm_set1_epi16(static_cast<short>(m));
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i div = _mm_set1_epi16(0x0101);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    for (; x + 4 <= w; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x * 4));
        __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), mask);
        __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), mask);
        // (t * 0x101) >> 16 is (t + (t >> 8)) >> 8 for every 16-bit t.
        lo = _mm_mulhi_epu16(_mm_adds_epu16(lo, half), div);
        hi = _mm_mulhi_epu16(_mm_adds_epu16(hi, half), div);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x * 4), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
#endif
    for (; x < w; ++x) {
        std::uint32_t p;
        std::memcpy(&p, src + x * 4, 4);
        p = fadePixel(p, m);
        std::memcpy(dst + x * 4, &p, 4);
    }
}

}  // namespace

void copyRows(std::uint8_t* to, int toStride, const std::uint8_t* from, int fromStride, int x, int y, int w, int h) {
    for (int row = y; row < y + h; ++row)
        std::memcpy(to + static_cast<std::ptrdiff_t>(row) * toStride + x * 4,
                    from + static_cast<std::ptrdiff_t>(row) * fromStride + x * 4, static_cast<std::size_t>(w) * 4);
}

std::uint8_t paintCoverage(double alpha) {
    // Asked of Cairo itself: opaque white painted at alpha onto nothing leaves the coverage as alpha.
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_surface_t* white = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    // Cairo wants a flush before its pixels are touched directly and a mark_dirty after they are
    // written.
    cairo_surface_flush(white);
    std::memset(cairo_image_surface_get_data(white), 0xff, 4);
    cairo_surface_mark_dirty(white);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_surface(cr, white, 0, 0);
    cairo_paint_with_alpha(cr, alpha);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    std::uint32_t p;
    std::memcpy(&p, cairo_image_surface_get_data(target), 4);
    cairo_surface_destroy(white);
    cairo_surface_destroy(target);
    return static_cast<std::uint8_t>(p >> 24);
}

void fadeOverBlack(const std::uint8_t* src, int srcStride, std::uint8_t* dst, int dstStride, int w, int h,
                   std::uint8_t coverage, std::uint8_t* keep, int keepStride) {
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = src + static_cast<std::ptrdiff_t>(y) * srcStride;
        // Saved before the fade, which overwrites this row when dst is src.
        if (keep) std::memcpy(keep + static_cast<std::ptrdiff_t>(y) * keepStride, row, static_cast<std::size_t>(w) * 4);
        fadeRow(row, dst + static_cast<std::ptrdiff_t>(y) * dstStride, w, coverage);
    }
}

}  // namespace tessel::render
