/*
 * Decodes non-interlaced palette PNGs held in memory, keeping one byte per pixel and turning
 * indices into Cairo pixels through a colour table. open checks the signature, header and size,
 * builds the table and hands over the libpng reader. From there either readRowsUpTo gathers
 * indices from the top down for expand to cut rectangles from, or readWhole streams each row
 * straight into a surface. Both paths advance the same reader and rowsRead_, so rows come strictly
 * in order. The reader, with the file's bytes, is dropped after the last row or at the first
 * fault.
 */
#include "render/IndexedPng.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "render/PalettePng.h"

namespace tessel::render {
namespace {

// What libpng's callbacks reach: the file in memory and the last error's text.
struct PngInput {
    std::vector<unsigned char> file;
    // Never passes file.size(), which keeps the subtraction in readFromMemory from wrapping.
    std::size_t at = 0;
    char message[200] = {0};
};

// Plain data owned by the caller, so a longjmp out of readHeader skips no destructor.
struct Header {
    bool indexed = false;
    png_uint_32 width = 0, height = 0;
    int paletteSize = 0, transparentSize = 0;
    png_color palette[256];
    unsigned char alpha[256];
};

// libpng requires that this does not return. The text is copied into PngInput, cut to fit, because
// the caller reads it only after the jump.
[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
    auto* in = static_cast<PngInput*>(png_get_error_ptr(png));
    std::snprintf(in->message, sizeof in->message, "%s", message);
    std::longjmp(png_jmpbuf(png), 1);
}
void onPngWarning(png_structp, png_const_charp) {}  // Cairo's reader ignores them too

void readFromMemory(png_structp png, png_bytep out, png_size_t n) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    if (n > in->file.size() - in->at) png_error(png, "the file ends early");
    std::memcpy(out, in->file.data() + in->at, n);
    in->at += n;
}

// The functions that call libpng between a setjmp and its longjmp hold no objects with destructors.
bool readHeader(png_structp png, png_infop info, Header* h) {
    // False means a libpng error. True with indexed still unset means a PNG of another kind, which
    // open reports as NotIndexed.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &h->width, &h->height, &depth, &colour, &interlace, nullptr, nullptr);
    if (colour != PNG_COLOR_TYPE_PALETTE || interlace != PNG_INTERLACE_NONE) return true;
    // Without this a 4-bit picture would give two pixels per byte. It must be asked for before
    // png_read_update_info, which puts the transformations into effect.
    if (depth < 8) png_set_packing(png);  // one byte per index
    png_read_update_info(png, info);
    png_colorp palette = nullptr;
    if (!png_get_PLTE(png, info, &palette, &h->paletteSize)) return true;
    std::memcpy(h->palette, palette, sizeof(png_color) * static_cast<std::size_t>(h->paletteSize));
    png_bytep alpha = nullptr;
    png_color_16p unused = nullptr;
    // The transparency list may be shorter than the palette, so its own length is kept beside it.
    if (png_get_valid(png, info, PNG_INFO_tRNS) && png_get_tRNS(png, info, &alpha, &h->transparentSize, &unused))
        std::memcpy(h->alpha, alpha, static_cast<std::size_t>(h->transparentSize));
    h->indexed = true;
    return true;
}

// step is in bytes. The setjmp is set anew in each of these helpers, since jumping back into one
// that has already returned is undefined.
bool readRowsInto(png_structp png, unsigned char* first, std::ptrdiff_t step, int count) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (int i = 0; i < count; ++i) png_read_row(png, first + step * i, nullptr);
    return true;
}

bool readEnd(png_structp png) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

// libpng keeps pointers to input, so a Reader stays at one heap address and only its unique_ptr
// moves.
struct IndexedPng::Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngInput input;
    ~Reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Defined here, where Reader is a complete type that reader_ can destroy.
IndexedPng::IndexedPng() = default;
IndexedPng::~IndexedPng() = default;

IndexedPng::Opened IndexedPng::open(const std::string& path, std::unique_ptr<IndexedPng>& out, std::string& error) {
    return open(readFileBytes(path), out, error);
}

// out is set only for Yes and error only for Failed; NotIndexed leaves both alone, so the caller
// can try another decoder.
IndexedPng::Opened IndexedPng::open(std::vector<unsigned char> file, std::unique_ptr<IndexedPng>& out, std::string& error) {
    if (file.empty()) {
        error = "the file cannot be read";
        return Opened::Failed;
    }
    auto reader = std::make_unique<Reader>();
    reader->input.file = std::move(file);
    if (reader->input.file.size() < 8 || png_sig_cmp(reader->input.file.data(), 0, 8) != 0) return Opened::NotIndexed;
    reader->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader->input, onPngError, onPngWarning);
    if (reader->png) reader->info = png_create_info_struct(reader->png);
    if (!reader->info) {
        error = "out of memory";
        return Opened::Failed;
    }
    png_set_read_fn(reader->png, &reader->input, readFromMemory);
    auto header = std::make_unique<Header>();
    if (!readHeader(reader->png, reader->info, header.get())) {
        error = reader->input.message;
        return Opened::Failed;
    }
    if (!header->indexed) return Opened::NotIndexed;
    // Both sides are tested while still unsigned, before the casts to int below, and the area is
    // multiplied in 64 bits so that it cannot wrap.
    if (header->width > static_cast<png_uint_32>(kMaxPictureSide) || header->height > static_cast<png_uint_32>(kMaxPictureSide) ||
        static_cast<long long>(header->width) * header->height > kMaxPicturePixels) {
        error = "picture too large";
        return Opened::Failed;
    }
    std::unique_ptr<IndexedPng> png(new IndexedPng());
    png->width_ = static_cast<int>(header->width);
    png->rowStride_ = header->width;
    png->height_ = static_cast<int>(header->height);
    std::uint8_t rgb[3 * 256];
    for (int i = 0; i < header->paletteSize; ++i) {
        rgb[3 * i] = header->palette[i].red;
        rgb[3 * i + 1] = header->palette[i].green;
        rgb[3 * i + 2] = header->palette[i].blue;
    }
    const PalettePixels pixels = palettePixels(rgb, header->paletteSize, header->alpha, header->transparentSize);
    png->argb_ = pixels.argb;
    png->translucent_ = pixels.translucent;
    png->reader_ = std::move(reader);
    out = std::move(png);
    return Opened::Yes;
}

// The call that delivers the last row also reads the file's end, so it can fail with every row
// already written. Afterwards reader_ is null, as it is after a fault, and a further call is
// refused.
bool IndexedPng::readRows(int count, unsigned char* first, std::ptrdiff_t step, std::string& error) {
    if (!reader_) {
        error = "read past a fault";
        return false;
    }
    if (!readRowsInto(reader_->png, first, step, count)) {
        error = reader_->input.message;
        reader_.reset();
        return false;
    }
    rowsRead_ += count;
    return rowsRead_ < height_ || finish(error);
}

bool IndexedPng::finish(std::string& error) {
    // The end is read as Cairo's reader does, so a picture it refuses is refused here too.
    const bool ok = readEnd(reader_->png);
    // The message lives inside the reader, so it is copied out before the reset.
    if (!ok) error = reader_->input.message;
    reader_.reset();
    return ok;
}

// Rows already held are not read again: with 30 rows read and 50 asked for, 20 more are decoded.
bool IndexedPng::readRowsUpTo(int rows, std::string& error) {
    rows = std::min(rows, height_);
    if (rows <= rowsRead_) return true;
    if (rowsRead_ == 0 && reader_) {
        // A sound 8-bit sheet is inflated whole in one call, faster than zlib reads a band of it.
        PaletteRows whole = readPaletteRows(reader_->input.file.data(), reader_->input.file.size());
        // Lower depths are turned away because expand takes one byte per index. The libpng reader
        // has not moved meanwhile, so falling through carries on right after the header.
        if (whole.data && whole.depth == 8) {
            indices_ = std::move(whole.data);
            rowStride_ = whole.stride;
            firstIndex_ = 1;
            rowsRead_ = height_;
            reader_.reset();
            return true;
        }
    }
    // Not zeroed: pages are touched only as the rows reach them.
    if (!indices_) indices_ = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(width_) * height_);
    // Rows lie width_ bytes apart here; the whole-sheet path with its own stride sets rowsRead_ to
    // height_ and so never gets this far.
    return readRows(rows - rowsRead_, indices_.get() + static_cast<std::ptrdiff_t>(rowsRead_) * width_, width_, error);
}

// Gives an empty reference when the rectangle leaves the picture or reaches rows not read yet:
// with 50 rows read, y = 40 and h = 16 end at 56 and are refused.
SurfaceRef IndexedPng::expand(int x, int y, int w, int h) const {
    SurfaceRef s(cairo_image_surface_create(translucent_ ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS || !indices_ || x < 0 || y < 0 || x + w > width_ ||
        y + h > rowsRead_)
        return {};
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    // firstIndex_ skips what precedes the indices in each stored row: with a stride of 101 and
    // firstIndex_ 1, pixel (5, 2) is byte 2 * 101 + 1 + 5 = 208.
    for (int row = 0; row < h; ++row)
        expandRow(argb_, indices_.get() + static_cast<std::size_t>(y + row) * rowStride_ + firstIndex_ + static_cast<std::size_t>(x), 8,
                  w, reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride));
    cairo_surface_mark_dirty(s.get());
    return s;
}

// The index buffer counts in full from its allocation, however few rows are filled, and the file's
// bytes count while the reader holds them.
std::size_t IndexedPng::bytes() const {
    std::size_t n = indices_ ? rowStride_ * static_cast<std::size_t>(height_) : 0;
    if (reader_) n += reader_->input.file.size();
    return n;
}

SurfaceRef IndexedPng::readWhole(std::string& error) {
    SurfaceRef argb(cairo_image_surface_create(translucent_ ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width_, height_));
    if (cairo_surface_status(argb.get()) != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(cairo_surface_status(argb.get()));
        return {};
    }
    cairo_surface_flush(argb.get());
    unsigned char* data = cairo_image_surface_get_data(argb.get());
    const int stride = cairo_image_surface_get_stride(argb.get());
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width_));
    // ANDed with each pixel, so the top byte stays 0xFF only if all are opaque; a single alpha of
    // 0x80 leaves 0x80.
    std::uint32_t allAlpha = 0xFF000000u;
    for (int y = 0; y < height_; ++y) {
        // One row buffer is reused throughout. A fault in any row, or in the file's end after the
        // last, discards the whole surface.
        if (!readRows(1, row.data(), 0, error)) return {};
        auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        if (translucent_)
            for (int x = 0; x < width_; ++x) allAlpha &= out[x] = argb_[row[static_cast<std::size_t>(x)]];
        else
            expandRow(argb_, row.data(), 8, width_, out);
    }
    cairo_surface_mark_dirty(argb.get());
    // A palette can have translucent entries that no pixel uses; such a picture is passed on as
    // having no alpha.
    return asOpaqueWhenNoAlpha(std::move(argb), translucent_ && (allAlpha >> 24) == 0xFF);
}

}  // namespace tessel::render
