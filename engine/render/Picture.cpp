/*
 * Turns picture files into Cairo image surfaces and derives further surfaces from them.
 * decodePicture reads the file into memory, checks its header and passes the bytes down a chain:
 * JPEG, the one-pass palette reader, the row-by-row palette reader and last Cairo's own PNG
 * reader, whose result is brought to one of two pixel formats. A failed decode gives an empty
 * reference with the reason in the error string. The other functions name and choose scale
 * variants, make masks and resample.
 */
#include "render/Picture.h"

#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "display/Image.h"
#include "render/IndexedPng.h"
#include "render/PalettePng.h"

namespace tessel::render {
namespace {

// mgr must stay the first member: libjpeg keeps only its address, and onJpegError casts that
// address back to the whole struct.
struct JpegFailure {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg expects its error handler not to return, so the text is saved first and control then
// jumps back to the setjmp in decodeJpegBytes.
[[noreturn]] void onJpegError(j_common_ptr cinfo) {
    auto* failure = reinterpret_cast<JpegFailure*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, failure->message);
    std::longjmp(failure->jump, 1);
}
void onJpegMessage(j_common_ptr) {}  // warnings of damaged files are not worth a console line

// Kept free of C++ objects with destructors between setjmp and the library calls that may jump.
cairo_surface_t* decodeJpegBytes(const unsigned char* bytes, unsigned long size, char* error, std::size_t errorSize) {
    jpeg_decompress_struct cinfo;
    JpegFailure failure;
    // Volatile because it is assigned after setjmp and read after the jump, where a plain local
    // would have an indeterminate value and the surface could not be released.
    cairo_surface_t* volatile surface = nullptr;
    cinfo.err = jpeg_std_error(&failure.mgr);
    failure.mgr.error_exit = onJpegError;
    failure.mgr.output_message = onJpegMessage;
    failure.message[0] = '\0';
    // Returns 0 at first and 1 when a library call below fails. It is set up before
    // jpeg_create_decompress, since that call can already report an error.
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&cinfo);
        if (surface) cairo_surface_destroy(surface);
        std::snprintf(error, errorSize, "%s", failure.message);
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes, size);
    jpeg_read_header(&cinfo, TRUE);
    // The size is known once the header is read, so too large a picture is turned down before
    // memory for its pixels is taken.
    if (cinfo.image_width > static_cast<unsigned>(kMaxPictureSide) || cinfo.image_height > static_cast<unsigned>(kMaxPictureSide)) {
        jpeg_destroy_decompress(&cinfo);
        std::snprintf(error, errorSize, "picture too large");
        return nullptr;
    }
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    cinfo.out_color_space = JCS_EXT_BGRA;  // Cairo's ARGB32 byte order on this machine
#else
    cinfo.out_color_space = JCS_EXT_ARGB;
#endif
    jpeg_start_decompress(&cinfo);
    // RGB24 also takes four bytes a pixel, so the rows libjpeg writes with a filler byte fit as
    // they are, and Cairo ignores that byte.
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(cinfo.output_width),
                                         static_cast<int>(cinfo.output_height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        std::snprintf(error, errorSize, "%s", cairo_status_to_string(cairo_surface_status(surface)));
        cairo_surface_destroy(surface);
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // jpeg_read_scanlines moves output_scanline on itself, which is what ends the loop. Each row
    // is decoded straight into its place in the surface.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = data + static_cast<std::ptrdiff_t>(cinfo.output_scanline) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    cairo_surface_mark_dirty(surface);
    return surface;
}

SurfaceRef decodeJpeg(const std::vector<unsigned char>& bytes, const std::string& path, std::string& error) {
    char message[JMSG_LENGTH_MAX] = {0};
    cairo_surface_t* s = decodeJpegBytes(bytes.data(), static_cast<unsigned long>(bytes.size()), message, sizeof message);
    if (!s) error = "bad JPEG " + path + ": " + message;
    return SurfaceRef(s);
}

// An ARGB32 picture without any transparent pixel as RGB24, which Cairo copies instead of blending.
SurfaceRef opaqueIfPossible(SurfaceRef s) {
    const int w = cairo_image_surface_get_width(s.get());
    const int h = cairo_image_surface_get_height(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    cairo_surface_flush(s.get());
    const unsigned char* data = cairo_image_surface_get_data(s.get());
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x)
            if ((row[x] >> 24) != 0xFF) return s;
    }
    SurfaceRef out(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    // Copying all the rows as one block is right only when both strides agree. If they differ, or
    // the new surface fails, the ARGB32 picture is kept, which looks the same.
    if (cairo_surface_status(out.get()) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_stride(out.get()) != stride) return s;
    cairo_surface_flush(out.get());
    std::memcpy(cairo_image_surface_get_data(out.get()), data, static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));
    cairo_surface_mark_dirty(out.get());
    return out;
}

// Brings any image surface to ARGB32 or RGB24, the formats the rest of the renderer reads.
SurfaceRef normalised(SurfaceRef s) {
    const cairo_format_t f = cairo_image_surface_get_format(s.get());
    if (f == CAIRO_FORMAT_ARGB32) return opaqueIfPossible(std::move(s));
    if (f == CAIRO_FORMAT_RGB24) return s;
    const int w = cairo_image_surface_get_width(s.get());
    const int h = cairo_image_surface_get_height(s.get());
    // Any other format is converted by painting it on a new, transparent ARGB32 surface. This
    // result stays ARGB32 even when it is opaque.
    SurfaceRef out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    cairo_t* cr = cairo_create(out.get());
    cairo_set_source_surface(cr, s.get(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return out;
}

}  // namespace

// The file is opened at its end so that tellg gives its size. A file that cannot be opened or read
// in full gives an empty vector, just as an empty file does.
std::vector<unsigned char> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::max<std::streamoff>(size, 0)));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) bytes.clear();
    return bytes;
}

namespace {

// The part of the file not yet handed to Cairo. It does not own the bytes, which must outlive the
// read.
struct PngBytes {
    const unsigned char* at;
    std::size_t left;
};

cairo_status_t readPngBytes(void* closure, unsigned char* to, unsigned int length) {
    auto& in = *static_cast<PngBytes*>(closure);
    // A request for more than is left is refused whole: with 10 bytes left and 16 asked for,
    // nothing is copied and a file cut short ends as a read error.
    if (length > in.left) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(to, in.at, length);
    in.at += length;
    in.left -= length;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

SurfaceRef decodePicture(const std::string& path, std::string& error) {
    // The file is read once: its header is checked in memory, and every decoder reads the same bytes.
    std::vector<unsigned char> bytes = readFileBytes(path);
    if (!probeImageBytes(bytes.data(), bytes.size()).ok) {
        error = "not a picture that can be drawn: " + path;
        return {};
    }
    // A JPEG begins with 0xFF and a PNG with 137, so the first byte is enough to pick the decoder.
    if (!bytes.empty() && bytes[0] == 0xFF) return decodeJpeg(bytes, path, error);
    if (SurfaceRef s = decodePalettePng(bytes.data(), bytes.size())) return s;
    // What the one-pass reader leaves: palette pictures row by row through libpng, then the rest.
    constexpr std::size_t kColourType = 25;  // in IHDR, which the header check found in its place
    // The offset is 8 bytes of signature, 4 of chunk length, 4 of chunk name, 8 of width and
    // height and 1 of bit depth, which makes 25. The value 3 there means palette colour.
    if (bytes.size() > kColourType && bytes[kColourType] == 3) {
        std::unique_ptr<IndexedPng> indexed;
        // The bytes are moved into open and cannot be counted on afterwards, which is why the
        // NotIndexed case reads the file again before going on to Cairo's reader.
        switch (IndexedPng::open(std::move(bytes), indexed, error)) {
        case IndexedPng::Opened::Yes:
            if (SurfaceRef s = indexed->readWhole(error)) return s;
            error = "bad PNG " + path + ": " + error;
            return {};
        case IndexedPng::Opened::Failed: error = "bad PNG " + path + ": " + error; return {};
        case IndexedPng::Opened::NotIndexed: bytes = readFileBytes(path); break;  // interlaced: read below
        }
    }
    PngBytes in{bytes.data(), bytes.size()};
    SurfaceRef s(cairo_image_surface_create_from_png_stream(readPngBytes, &in));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) {
        error = "bad PNG " + path + ": " + cairo_status_to_string(cairo_surface_status(s.get()));
        return {};
    }
    return normalised(std::move(s));
}

std::string variantPath(const std::string& path, const std::string& suffix) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot counts only after the last slash and not directly behind it. In "a.b/pic" the dot is
    // at 1 and the slash at 3, and in "ui/.png" the dot is at 3 and the slash at 2, so neither has
    // an extension.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    if (!hasExtension) return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

// The steps lie midway between the variants 1, 2 and 4: a scale of 1.4 gives 1, 1.5 and 2.9 give
// 2, and 3 or more gives 4.
int wantedVariant(double scale) {
    if (scale >= 3) return 4;
    if (scale >= 1.5) return 2;
    return 1;
}

// The picture must be ARGB32 or RGB24, since each pixel is read as one 32-bit word.
SurfaceRef luminanceMask(cairo_surface_t* picture) {
    const int w = cairo_image_surface_get_width(picture);
    const int h = cairo_image_surface_get_height(picture);
    SurfaceRef mask(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
    cairo_surface_flush(picture);
    cairo_surface_flush(mask.get());
    const unsigned char* src = cairo_image_surface_get_data(picture);
    unsigned char* dst = cairo_image_surface_get_data(mask.get());
    const int srcStride = cairo_image_surface_get_stride(picture);
    const int dstStride = cairo_image_surface_get_stride(mask.get());
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::ptrdiff_t>(y) * srcStride);
        unsigned char* out = dst + static_cast<std::ptrdiff_t>(y) * dstStride;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            // Premultiplied channels: a transparent pixel has luminance 0 and so hides. RGB24 pixels
            // carry no alpha and the weights sum to 256, so the result stays within a byte.
            const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Adding 128 before the shift rounds to the nearest value. White gives (255 * 256 +
            // 128) >> 8 = 255, and pure red gives (255 * 77 + 128) >> 8 = 77.
            out[x] = static_cast<unsigned char>((r * 77 + g * 150 + b * 29 + 128) >> 8);
        }
    }
    cairo_surface_mark_dirty(mask.get());
    return mask;
}

SurfaceRef resampled(cairo_surface_t* picture, int w, int h) {
    const int pw = cairo_image_surface_get_width(picture);
    const int ph = cairo_image_surface_get_height(picture);
    // Every pixel is painted (the source padded to the edges), so the copy need not be cleared
    // first; painted over nothing, the source's pixels are what over a cleared copy would be.
    SurfaceRef out = surfaceToOverwrite(cairo_image_surface_get_format(picture), w, h);
    // A width or height of zero or less ends here with an empty reference, as does a lack of
    // memory.
    if (!out) return {};
    cairo_t* cr = cairo_create(out.get());
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // Maps the whole picture onto the whole copy: 200 pixels drawn into 50 give a factor of 0.25.
    // Both sides of the picture must be above zero, as they are divided by.
    cairo_scale(cr, static_cast<double>(w) / pw, static_cast<double>(h) / ph);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Without padding, the filter would mix transparent black from outside the picture into the
    // pixels along its edges.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    return out;
}

}  // namespace tessel::render
