#pragma once
// Internal to the renderer: palette PNGs read row by row as their 8-bit palette indices. A sprite
// sheet keeps the indices (a quarter of its ARGB pixels) and is read only as far down as the
// frames drawn so far; a frame is expanded to premultiplied ARGB on its own. The pixels are the
// same as Cairo's PNG reader gives.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/Picture.h"

namespace tessel::render {

class IndexedPng {
public:
    enum class Opened { Yes, NotIndexed, Failed };
    // Reads the file and its header. NotIndexed: a picture, but not a non-interlaced palette PNG
    // (read it whole another way). Failed: why in `error`.
    static Opened open(const std::string& path, std::unique_ptr<IndexedPng>& out, std::string& error);
    // The same for a file already read whole.
    static Opened open(std::vector<unsigned char> file, std::unique_ptr<IndexedPng>& out, std::string& error);
    ~IndexedPng();
    IndexedPng(const IndexedPng&) = delete;
    IndexedPng& operator=(const IndexedPng&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int rowsRead() const { return rowsRead_; }
    // Some palette entry is not opaque: expanded pixels are ARGB32, else RGB24.
    bool translucent() const { return translucent_; }

    // Reads rows on until `rows` are read (the whole picture at most) and keeps their indices. A
    // sound 8-bit file is read whole at the first call (one libdeflate call beats zlib's band).
    // False with why in `error` when the data is bad; the rows read before stay usable.
    bool readRowsUpTo(int rows, std::string& error);
    // The pixels of a rectangle of rows already read, as a surface of their own.
    SurfaceRef expand(int x, int y, int w, int h) const;
    // Bytes kept: the indices and, until the last row is read, the file.
    std::size_t bytes() const;

    // Reads the whole picture straight into a surface: ARGB32, or RGB24 when no pixel is
    // translucent. No indices are kept.
    SurfaceRef readWhole(std::string& error);

private:
    struct Reader;
    IndexedPng();
    bool readRows(int count, unsigned char* first, std::ptrdiff_t step, std::string& error);
    bool finish(std::string& error);

    std::unique_ptr<Reader> reader_;  // null once every row is read
    int width_ = 0, height_ = 0, rowsRead_ = 0;
    bool translucent_ = false;
    std::array<std::uint32_t, 256> argb_{};  // premultiplied pixel of each index
    // The rows read so far: row y's indices from indices_[y * rowStride_ + firstIndex_].
    std::unique_ptr<std::uint8_t[]> indices_;
    std::size_t rowStride_ = 0, firstIndex_ = 0;
};

}  // namespace tessel::render
