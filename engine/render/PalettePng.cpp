#include "render/PalettePng.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace tessel::render {
namespace {

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool isLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Cairo's premultiplication, rounding alike.
unsigned premultiplied(unsigned alpha, unsigned colour) {
    const unsigned t = alpha * colour + 0x80;
    return (t + (t >> 8)) >> 8;
}

// What the chunks say, once every checksum and the order of the chunks are found sound.
struct Layout {
    int width = 0, height = 0, depth = 0;
    const std::uint8_t* palette = nullptr;
    int colours = 0;
    const std::uint8_t* alpha = nullptr;
    int alphas = 0;
    std::vector<std::pair<const std::uint8_t*, std::size_t>> data;  // the IDAT chunks in order
    std::size_t dataBytes = 0;
};

bool readHeader(const std::uint8_t* d, std::uint32_t length, Layout& l) {
    if (length != 13) return false;
    const std::uint32_t w = bigEndian32(d), h = bigEndian32(d + 4);
    // Palette type, no interlace, the standard compression and filters; libpng takes the rest.
    if (d[9] != 3 || d[10] != 0 || d[11] != 0 || d[12] != 0) return false;
    if (d[8] != 1 && d[8] != 2 && d[8] != 4 && d[8] != 8) return false;
    if (w == 0 || h == 0 || w > static_cast<std::uint32_t>(kMaxPictureSide) || h > static_cast<std::uint32_t>(kMaxPictureSide) ||
        static_cast<long long>(w) * h > kMaxPicturePixels)
        return false;
    l.width = static_cast<int>(w);
    l.height = static_cast<int>(h);
    l.depth = d[8];
    return true;
}

// Walks the chunks from IHDR to IEND. False at the first thing libpng might see otherwise.
bool readLayout(const std::uint8_t* file, std::size_t size, Layout& l) {
    static constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (size < 8 || std::memcmp(file, kSignature, 8) != 0) return false;
    bool dataEnded = false;
    for (std::size_t at = 8; size - at >= 12;) {
        const std::uint32_t length = bigEndian32(file + at);
        const std::uint8_t* type = file + at + 4;
        const std::uint8_t* data = type + 4;
        if (length > size - at - 12) return false;
        if (!isLetter(type[0]) || !isLetter(type[1]) || !isLetter(type[2]) || !isLetter(type[3])) return false;
        if (libdeflate_crc32(0, type, length + 4u) != bigEndian32(data + length)) return false;
        at += 12u + length;
        const bool first = l.width == 0;
        if (first != (std::memcmp(type, "IHDR", 4) == 0)) return false;
        if (first) {
            if (!readHeader(data, length, l)) return false;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            if (l.palette || !l.data.empty() || length == 0 || length % 3 != 0 || length / 3 > (1u << l.depth)) return false;
            l.palette = data;
            l.colours = static_cast<int>(length / 3);
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            if (!l.palette || l.alpha || !l.data.empty() || length == 0 || length > static_cast<std::uint32_t>(l.colours)) return false;
            l.alpha = data;
            l.alphas = static_cast<int>(length);
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (!l.palette || dataEnded) return false;
            l.data.emplace_back(data, length);
            l.dataBytes += length;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            return length == 0 && l.dataBytes > 0;
        } else {
            // Ancillary chunks change no pixel here (no gamma is applied); a critical one is unknown.
            if (!(type[0] & 0x20) || length > (1u << 20)) return false;
            dataEnded = !l.data.empty();
        }
    }
    return false;  // no IEND
}

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Every row's filter byte and bytes, inflated in one call into `rows`; false when the stream
// does not give exactly that much, ends early or carries bytes after its end.
bool inflateRows(const Layout& l, std::uint8_t* rows, std::size_t rowsBytes) {
    std::vector<std::uint8_t> joined;
    const std::uint8_t* in = l.data.front().first;
    if (l.data.size() > 1) {
        joined.reserve(l.dataBytes);
        for (const auto& [p, n] : l.data) joined.insert(joined.end(), p, p + n);
        in = joined.data();
    }
    // zlib holds a stream to the window its header names, which libdeflate does not look at: a
    // window smaller than the picture is left to zlib. So is more data than libpng takes in one
    // chunk for this size of picture.
    const std::size_t rowFactor = static_cast<std::size_t>(l.width) + 1;
    std::size_t limit = rowFactor * static_cast<std::size_t>(l.height);
    limit += 6 + 5 * (limit / std::min<std::size_t>(rowFactor, 32566) + 1);
    if (l.dataBytes < 2 || l.dataBytes > limit || (in[0] & 0x0F) != 8 || (in[0] >> 4) > 7) return false;
    const std::size_t window = std::size_t{1} << ((in[0] >> 4) + 8);
    if (window < 32768 && rowsBytes > window) return false;
    std::unique_ptr<libdeflate_decompressor, DecompressorFree> inflater(libdeflate_alloc_decompressor());
    std::size_t used = 0;
    return inflater &&
           libdeflate_zlib_decompress_ex(inflater.get(), in, l.dataBytes, rows, rowsBytes, &used, nullptr) == LIBDEFLATE_SUCCESS &&
           used == l.dataBytes;
}

unsigned paeth(unsigned a, unsigned b, unsigned c) {
    const int p = static_cast<int>(a + b) - static_cast<int>(c);
    const int pa = std::abs(p - static_cast<int>(a)), pb = std::abs(p - static_cast<int>(b)), pc = std::abs(p - static_cast<int>(c));
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes a row's filter in place; one byte per filter unit, as at every palette depth.
bool unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* above, std::size_t n) {
    switch (filter) {
    case 0: return true;
    case 1:
        for (std::size_t i = 1; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - 1]);
        return true;
    case 2:
        for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
        return true;
    case 3:
        row[0] = static_cast<std::uint8_t>(row[0] + (above[0] >> 1));
        for (std::size_t i = 1; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - 1] + above[i]) >> 1));
        return true;
    case 4:
        row[0] = static_cast<std::uint8_t>(row[0] + above[0]);
        for (std::size_t i = 1; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + paeth(row[i - 1], above[i], above[i - 1]));
        return true;
    default: return false;
    }
}

}  // namespace

void expandRow(const std::array<std::uint32_t, 256>& argb, const std::uint8_t* row, int depth, int width, std::uint32_t* out) {
    if (depth == 8) {
        for (int x = 0; x < width; ++x) out[x] = argb[row[x]];
        return;
    }
    const unsigned perByte = 8u / static_cast<unsigned>(depth), mask = (1u << depth) - 1;
    for (int x = 0; x < width; ++x) {
        const unsigned slot = static_cast<unsigned>(x) % perByte;  // the first index is in the high bits
        out[x] = argb[(row[static_cast<unsigned>(x) / perByte] >> (8u - static_cast<unsigned>(depth) * (slot + 1))) & mask];
    }
}

SurfaceRef surfaceToOverwrite(cairo_format_t format, int width, int height) {
    // Cairo's own surfaces are zeroed first: memory the heap hands back is cleared and then
    // written over. Left uncleared, each page is touched once, by the pixels.
    const int stride = cairo_format_stride_for_width(format, width);
    if (stride <= 0 || height <= 0) return {};
    auto* pixels = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height)));
    if (!pixels) return {};
    SurfaceRef s(cairo_image_surface_create_for_data(pixels, format, width, height, stride));
    static cairo_user_data_key_t ownsPixels;  // cairo tells user data apart by the key's address
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s.get(), &ownsPixels, pixels, std::free) != CAIRO_STATUS_SUCCESS) {
        std::free(pixels);
        return {};
    }
    return s;
}

PalettePixels palettePixels(const std::uint8_t* rgb, int colours, const std::uint8_t* alpha, int alphas) {
    PalettePixels out;
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* c = i < colours ? rgb + 3 * i : nullptr;
        const unsigned r = c ? c[0] : 0, g = c ? c[1] : 0, b = c ? c[2] : 0;
        const unsigned a = i < alphas ? alpha[i] : 0xFF;
        std::uint32_t pixel = 0;
        if (a == 0xFF)
            pixel = 0xFF000000u | (r << 16) | (g << 8) | b;
        else if (a != 0)
            pixel = (a << 24) | (premultiplied(a, r) << 16) | (premultiplied(a, g) << 8) | premultiplied(a, b);
        out.argb[static_cast<std::size_t>(i)] = pixel;
        if (a != 0xFF) out.translucent = true;
    }
    return out;
}

SurfaceRef asOpaqueWhenNoAlpha(SurfaceRef argb, bool allOpaque) {
    if (!allOpaque || cairo_image_surface_get_format(argb.get()) != CAIRO_FORMAT_ARGB32) return argb;
    static cairo_user_data_key_t keepsPixels;  // cairo tells user data apart by the key's address
    SurfaceRef opaque(cairo_image_surface_create_for_data(cairo_image_surface_get_data(argb.get()), CAIRO_FORMAT_RGB24,
                                                          cairo_image_surface_get_width(argb.get()),
                                                          cairo_image_surface_get_height(argb.get()),
                                                          cairo_image_surface_get_stride(argb.get())));
    if (cairo_surface_status(opaque.get()) != CAIRO_STATUS_SUCCESS) return argb;
    cairo_surface_t* owner = cairo_surface_reference(argb.get());
    if (cairo_surface_set_user_data(opaque.get(), &keepsPixels, owner,
                                    [](void* s) { cairo_surface_destroy(static_cast<cairo_surface_t*>(s)); }) !=
        CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(owner);
        return argb;
    }
    return opaque;
}

namespace {

// Inflates and unfilters every row into `rows` (stride x height bytes).
bool readRowsInto(const Layout& l, std::uint8_t* rows, std::size_t stride) {
    if (!inflateRows(l, rows, stride * static_cast<std::size_t>(l.height))) return false;
    const std::vector<std::uint8_t> none(stride - 1, 0);  // what lies above the first row
    for (int y = 0; y < l.height; ++y) {
        std::uint8_t* row = rows + stride * static_cast<std::size_t>(y);
        if (!unfilter(row[0], row + 1, y == 0 ? none.data() : row - stride + 1, stride - 1)) return false;
    }
    return true;
}

std::size_t rowStride(const Layout& l) {
    return (static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.depth) + 7) / 8 + 1;  // the filter byte first
}

}  // namespace

PaletteRows readPaletteRows(const std::uint8_t* file, std::size_t size) {
    Layout l;
    if (!readLayout(file, size, l)) return {};
    PaletteRows out;
    out.stride = rowStride(l);
    out.data = std::make_unique_for_overwrite<std::uint8_t[]>(out.stride * static_cast<std::size_t>(l.height));
    if (!readRowsInto(l, out.data.get(), out.stride)) return {};
    out.width = l.width;
    out.height = l.height;
    out.depth = l.depth;
    out.pixels = palettePixels(l.palette, l.colours, l.alpha, l.alphas);
    return out;
}

SurfaceRef decodePalettePng(const std::uint8_t* file, std::size_t size) {
    Layout l;
    if (!readLayout(file, size, l)) return {};
    const PalettePixels pixels = palettePixels(l.palette, l.colours, l.alpha, l.alphas);
    SurfaceRef s = surfaceToOverwrite(pixels.translucent ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, l.width, l.height);
    if (!s) return {};
    unsigned char* out = cairo_image_surface_get_data(s.get());
    const std::size_t outStride = static_cast<std::size_t>(cairo_image_surface_get_stride(s.get()));
    const std::size_t stride = rowStride(l), height = static_cast<std::size_t>(l.height);
    if (outStride != 4 * static_cast<std::size_t>(l.width)) return {};
    // The rows are inflated into the end of the surface's own memory and expanded front to back:
    // a pixel row written never reaches the index rows still to be read, so no second buffer.
    std::uint8_t* rows = out + outStride * height - stride * height;
    if (!readRowsInto(l, rows, stride)) return {};
    std::uint32_t allAlpha = 0xFF000000u;
    for (std::size_t y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(out + y * outStride);
        expandRow(pixels.argb, rows + y * stride + 1, l.depth, l.width, line);
        if (pixels.translucent)
            for (int x = 0; x < l.width; ++x) allAlpha &= line[x];
    }
    cairo_surface_mark_dirty(s.get());
    return asOpaqueWhenNoAlpha(std::move(s), pixels.translucent && (allAlpha >> 24) == 0xFF);
}

}  // namespace tessel::render
