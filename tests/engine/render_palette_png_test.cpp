// Palette PNGs decoded in one pass: whenever the one-pass reader takes a file, libpng reads the
// same file to the same pixels and format; whatever it leaves (odd chunks, damage) goes to libpng,
// which refuses it as before. Checked on every PNG the app ships and on files built by hand.
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/IndexedPng.h"
#include "render/PalettePng.h"
#include "render/Picture.h"
#include "support/HeadlessHarness.h"

namespace tessel::render {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds PNG files to two decoders and fails when the fast one accepts a file that libpng refuses
// or reads differently. decodeBothWays does the comparing for both tests: one walks the asset
// folder, the other writes its own files. Those are built in stages, rowsOf to zlibOf to chunksOf
// to fileOf, and a case spoils the data between two stages so that the later ones still produce
// matching checksums around the damage. The case table then says who should take the file and what
// libpng should complain about.
Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

::testing::AssertionResult samePixels(cairo_surface_t* a, cairo_surface_t* b) {
    // Formats come first because the loop below reads 32-bit words whatever the format; an opaque
    // and an alpha surface could otherwise hold equal words and pass.
    if (cairo_image_surface_get_format(a) != cairo_image_surface_get_format(b))
        return ::testing::AssertionFailure() << "formats " << cairo_image_surface_get_format(a) << " and "
                                             << cairo_image_surface_get_format(b);
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b))
        return ::testing::AssertionFailure() << "sizes differ";
    // Cairo requires a flush before the pixel memory is read directly.
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    for (int y = 0; y < h; ++y) {
        // Each surface is stepped by its own stride, since two surfaces of one width may pad their
        // rows differently. Whole words are compared, so in an RGB24 surface even the unused top
        // byte has to match.
        const auto* ra = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a));
        const auto* rb = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(b) + y * cairo_image_surface_get_stride(b));
        for (int x = 0; x < w; ++x)
            if (ra[x] != rb[x])
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << ": " << std::hex << ra[x] << " vs " << rb[x];
    }
    return ::testing::AssertionSuccess();
}

// The file through the one-pass reader and through libpng row by row. Taken means the one-pass
// reader decoded it, and then libpng must agree to the byte.
struct BothWays {
    bool taken = false;
    std::string libpngError;  // empty when libpng read it
};
// Fails the running test only when the fast reader took the file and libpng disagrees. A file that
// the fast reader leaves is no failure here: the caller judges taken and libpngError.
BothWays decodeBothWays(const std::filesystem::path& path) {
    const Bytes bytes = readFile(path);
    BothWays out;
    const SurfaceRef fast = decodePalettePng(bytes.data(), bytes.size());
    out.taken = static_cast<bool>(fast);
    std::unique_ptr<IndexedPng> png;
    std::string error;
    const IndexedPng::Opened opened = IndexedPng::open(path.string(), png, error);
    // Rows are read only after a successful open; otherwise slow stays empty and error holds what
    // open reported, except for NotIndexed, which gets a fixed text below.
    SurfaceRef slow = opened == IndexedPng::Opened::Yes ? png->readWhole(error) : SurfaceRef{};
    if (!slow) out.libpngError = opened == IndexedPng::Opened::NotIndexed ? "not indexed" : error;
    if (fast) {
        EXPECT_TRUE(slow) << path << ": taken, but libpng says " << out.libpngError;
        if (slow) {
            EXPECT_TRUE(samePixels(fast.get(), slow.get())) << path;
        }
    }
    return out;
}

TEST(PalettePng, EveryShippedPictureDecodesAsLibpngReadsIt) {
    int palettes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(WICKORA_SOURCE_DIR) + "/assets")) {
        if (entry.path().extension() != ".png") continue;
        // Checked in both directions: a file libpng reads as indexed must be taken, and a file it
        // refuses must be left.
        const BothWays r = decodeBothWays(entry.path());
        // Every plain palette picture goes the fast way; the rest (the grey masks) is left to libpng.
        EXPECT_EQ(r.taken, r.libpngError.empty()) << entry.path() << " " << r.libpngError;
        palettes += r.taken;
    }
    // Without this the test would pass on a folder that holds no palette pictures at all.
    EXPECT_GT(palettes, 0);
}

// A PNG put together chunk by chunk, so that each case can spoil exactly one thing.
struct Chunk {
    std::string type;
    Bytes data;
    // Flips the lowest bit of the stored checksum and leaves type, length and data intact, so a
    // reader can still find the next chunk.
    bool badCrc = false;
};

// PNG stores lengths, sizes and checksums with the highest byte first.
Bytes bigEndian(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

Bytes fileOf(const std::vector<Chunk>& chunks) {
    Bytes f = {137, 80, 78, 71, 13, 10, 26, 10};
    for (const Chunk& c : chunks) {
        const Bytes length = bigEndian(static_cast<std::uint32_t>(c.data.size()));
        f.insert(f.end(), length.begin(), length.end());
        // The checksum covers type and data but not the length, so those two are joined before it
        // is computed.
        Bytes typed(c.type.begin(), c.type.end());
        typed.insert(typed.end(), c.data.begin(), c.data.end());
        const Bytes crc = bigEndian(libdeflate_crc32(0, typed.data(), typed.size()) ^ (c.badCrc ? 1u : 0u));
        f.insert(f.end(), typed.begin(), typed.end());
        f.insert(f.end(), crc.begin(), crc.end());
    }
    return f;
}

Bytes zlibOf(const Bytes& raw) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    // The bound is the largest size the stream could need, so the compression cannot run out of
    // room; the resize after it trims the buffer to the bytes written.
    Bytes out(libdeflate_zlib_compress_bound(c, raw.size()));
    out.resize(libdeflate_zlib_compress(c, raw.data(), raw.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

// 40 x 25 at `depth` bits; each row its own filter (0..4 in turn) over scattered indices.
struct Picture {
    // The number of colours is independent of depth, so a case can make the palette too short or
    // too long for its indices. With alphas at 0 the tRNS chunk is left out.
    int width = 40, height = 25, depth = 8, colours = 256, alphas = 256;
    int firstFilter = 0;
};

// Returns the filtered rows as they stand before compression, each led by its filter byte. At the
// defaults that is 25 * (1 + 40) = 1025 bytes, a size the zlib window cases depend on.
Bytes rowsOf(const Picture& p) {
    // Rounds up to whole bytes: 21 pixels at 1 bit give (21 + 7) / 8 = 3.
    const std::size_t rowBytes = (static_cast<std::size_t>(p.width) * p.depth + 7) / 8;
    Bytes raw, above(rowBytes, 0);
    std::uint32_t noise = 12345;  // scattered indices, so that every predictor's ties come up
    for (int y = 0; y < p.height; ++y) {
        Bytes row(rowBytes, 0);
        for (int x = 0; x < p.width; ++x) {
            noise = noise * 1103515245u + 12345u;
            // Takes the upper half of the generator's state, as the low bits of such a sequence
            // repeat quickly. The fixed seed gives the same picture on every run. Indices span the
            // full depth, not just p.colours.
            const unsigned index = (noise >> 16) % (1u << p.depth);
            const int bit = x * p.depth;
            // The leftmost pixel sits in the highest bits. At depth 4, pixel 0 shifts by 8 - 4 - 0
            // = 4 and pixel 1 by 8 - 4 - 4 = 0, filling one byte.
            row[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(index << (8 - p.depth - bit % 8));
        }
        const int filter = (p.firstFilter + y) % 5;
        Bytes filtered(rowBytes);
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // Left, above and above-left, counted in bytes because a pixel is never wider than one
            // here. Neighbours outside the picture count as 0, which is what the first-row cases
            // exercise.
            const int a = i ? row[i - 1] : 0, b = above[i], c = i ? above[i - 1] : 0;
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            // Indexed by filter type; the last entry is Paeth, where ties go to a, then b, then c.
            // With a = 10, b = 20, c = 12 the distances are 8, 2 and 6, so it predicts 20.
            const int predicted[5] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
            // Differences wrap modulo 256: 5 - 20 is stored as 241.
            filtered[i] = static_cast<std::uint8_t>(row[i] - predicted[filter]);
        }
        raw.push_back(static_cast<std::uint8_t>(filter));
        raw.insert(raw.end(), filtered.begin(), filtered.end());
        // Prediction works from unfiltered bytes, so row is kept here, not filtered.
        above = row;
    }
    return raw;
}

// Cuts the stream into IDAT chunks of at most split bytes: 100 bytes become 40, 40 and 20. A split
// beyond the stream's size gives a single chunk.
std::vector<Chunk> chunksOf(const Picture& p, const Bytes& compressed, std::size_t split = 40) {
    Bytes header = bigEndian(static_cast<std::uint32_t>(p.width));
    const Bytes h = bigEndian(static_cast<std::uint32_t>(p.height));
    header.insert(header.end(), h.begin(), h.end());
    // Depth, colour type 3 for a palette, then compression, filter and interlace methods.
    // Interlace is thus byte 12 of the header, the one the interlaced case sets.
    header.insert(header.end(), {static_cast<std::uint8_t>(p.depth), 3, 0, 0, 0});
    Bytes palette, alpha;
    // The casts wrap modulo 256, so long palettes still get varied colours. In the alpha list
    // every third entry is opaque and the others vary, which mixes both kinds in one picture.
    for (int i = 0; i < p.colours; ++i) palette.insert(palette.end(), {static_cast<std::uint8_t>(i * 20), static_cast<std::uint8_t>(250 - i * 9), static_cast<std::uint8_t>(i * 77)});
    for (int i = 0; i < p.alphas; ++i) alpha.push_back(static_cast<std::uint8_t>(i % 3 == 0 ? 255 : i * 21));
    std::vector<Chunk> chunks = {{"IHDR", header}, {"PLTE", palette}};
    if (p.alphas) chunks.push_back({"tRNS", alpha});
    for (std::size_t at = 0; at < compressed.size(); at += split)
        chunks.push_back({"IDAT", Bytes(compressed.begin() + static_cast<std::ptrdiff_t>(at),
                                        compressed.begin() + static_cast<std::ptrdiff_t>(std::min(compressed.size(), at + split)))});
    chunks.push_back({"IEND", {}});
    return chunks;
}

struct Case {
    const char* what;
    std::function<Bytes()> file;
    bool taken;
    // A text that is not empty must occur in libpng's message, and also makes the loop expect
    // decodePicture to refuse the file.
    const char* libpngSays;  // "" when libpng reads it
};

// The list must hold an IDAT, since the search has no end check.
std::size_t firstIdat(const std::vector<Chunk>& c) {
    std::size_t i = 0;
    while (c[i].type != "IDAT") ++i;
    return i;
}

// Names a smaller window in the zlib header (the data itself uses little of it).
void smallWindow(std::vector<Chunk>& c, std::uint8_t header) {
    // The header's high four bits give the window as a power of two, less 8: 0x38 means 2048
    // bytes, enough for the 1025 of the default picture, and 0x08 means 256, which is not.
    auto& d = c[firstIdat(c)].data;
    d[0] = header;
    // zlib wants the first two bytes, read as one number, to be a multiple of 31. For 0x38, 14336
    // % 31 is 14, so the second byte is 17 and 14353 = 31 * 463.
    d[1] = static_cast<std::uint8_t>(31 - (header * 256 % 31));
}

TEST(PalettePng, HandBuiltFilesDecodeOrGoToLibpng) {
    const auto plain = [](Picture p) { return fileOf(chunksOf(p, zlibOf(rowsOf(p)))); };
    // The change is made before fileOf computes the checksums, so altered chunk data still carries
    // a matching CRC unless badCrc is set.
    const auto spoilt = [](Picture p, auto change) {
        std::vector<Chunk> c = chunksOf(p, zlibOf(rowsOf(p)));
        change(c);
        return fileOf(c);
    };
    // The change is made before compression, so the stream and its Adler-32 are valid and only the
    // rows are wrong.
    const auto withRows = [](Picture p, auto change) {
        Bytes raw = rowsOf(p);
        change(raw);
        return fileOf(chunksOf(p, zlibOf(raw)));
    };
    // Edits rely on the order from chunksOf: IHDR at 0, PLTE at 1, tRNS at 2, IEND last. So size()
    // - 2 is the last IDAT, whose final byte belongs to the Adler-32, and erasing 1 up to 3 drops
    // the palette together with its transparency.
    const std::vector<Case> cases = {
        {"8 bits, every filter", [&] { return plain({}); }, true, ""},
        {"sub on the first row", [&] { return plain({.firstFilter = 1}); }, true, ""},
        {"up on the first row", [&] { return plain({.firstFilter = 2}); }, true, ""},
        {"average on the first row", [&] { return plain({.firstFilter = 3}); }, true, ""},
        {"paeth on the first row", [&] { return plain({.firstFilter = 4}); }, true, ""},
        {"4 bits", [&] { return plain({.depth = 4, .colours = 16, .alphas = 16}); }, true, ""},
        {"2 bits", [&] { return plain({.depth = 2, .colours = 4, .alphas = 4}); }, true, ""},
        {"1 bit, wider than a byte", [&] { return plain({.width = 21, .depth = 1, .colours = 2, .alphas = 2}); }, true, ""},
        {"opaque palette", [&] { return plain({.alphas = 0}); }, true, ""},
        {"transparency list shorter than the palette", [&] { return plain({.alphas = 3}); }, true, ""},
        {"indices past the palette", [&] { return plain({.colours = 5, .alphas = 5}); }, true, ""},
        {"one IDAT", [&] { Picture p; return fileOf(chunksOf(p, zlibOf(rowsOf(p)), 1 << 20)); }, true, ""},
        {"ancillary chunk", [&] { return spoilt({}, [](auto& c) { c.insert(c.begin() + 1, {"tEXt", {'a', 0, 'b'}}); }); }, true, ""},
        {"bad filter byte", [&] { return withRows({}, [](Bytes& r) { r[0] = 5; }); }, false, "filter"},
        {"rows short", [&] { return withRows({}, [](Bytes& r) { r.resize(r.size() - 3); }); }, false, "Not enough image data"},
        {"rows too long", [&] { return withRows({}, [](Bytes& r) { r.insert(r.end(), 20, 0); }); }, false, ""},
        {"IDAT checksum", [&] { return spoilt({}, [](auto& c) { c[firstIdat(c) + 1].badCrc = true; }); }, false, "CRC"},
        {"IHDR checksum", [&] { return spoilt({}, [](auto& c) { c[0].badCrc = true; }); }, false, "CRC"},
        {"ancillary checksum", [&] { return spoilt({}, [](auto& c) { c.insert(c.begin() + 1, {"tEXt", {'a', 0}, true}); }); }, false, ""},
        {"deflate data spoilt", [&] { return spoilt({}, [](auto& c) { c[firstIdat(c)].data[5] ^= 0x55; }); }, false, "IDAT"},
        {"Adler-32 spoilt", [&] { return spoilt({}, [](auto& c) { c[c.size() - 2].data.back() ^= 1; }); }, false, "IDAT"},
        {"data after the stream", [&] { return spoilt({}, [](auto& c) { c[c.size() - 2].data.push_back(0); }); }, false, ""},
        {"small zlib window, whole picture in it", [&] { return spoilt({}, [&](auto& c) { smallWindow(c, 0x38); }); }, true, ""},
        {"zlib window smaller than the picture", [&] { return spoilt({}, [&](auto& c) { smallWindow(c, 0x08); }); }, false, ""},
        {"chunk between IDATs", [&] { return spoilt({}, [](auto& c) { c.insert(c.begin() + static_cast<std::ptrdiff_t>(firstIdat(c)) + 1, {"tEXt", {'a', 0}}); }); }, false, ""},
        {"unknown critical chunk", [&] { return spoilt({}, [](auto& c) { c.insert(c.begin() + 1, {"CRIT", {1}}); }); }, false, "CRIT"},
        {"transparency list longer than the palette", [&] { return plain({.colours = 4, .alphas = 6}); }, false, ""},
        {"palette longer than the depth indexes", [&] { return plain({.depth = 1, .colours = 4, .alphas = 2}); }, false, ""},
        {"no palette", [&] { return spoilt({}, [](auto& c) { c.erase(c.begin() + 1, c.begin() + 3); }); }, false, "PLTE"},
        {"no IEND", [&] { return spoilt({}, [](auto& c) { c.pop_back(); }); }, false, "ends early"},
        {"interlaced", [&] { return spoilt({}, [](auto& c) { c[0].data[12] = 1; }); }, false, "not indexed"},
    };
    const auto dir = headless::makeTemporaryDirectory("wickora-palette-png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir / "p.png";
        const Bytes bytes = c.file();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the decoders open the path. Truncating matters because the cases share one file
        // name.
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        const BothWays r = decodeBothWays(path);
        EXPECT_EQ(r.taken, c.taken);
        if (*c.libpngSays) {
            EXPECT_NE(r.libpngError.find(c.libpngSays), std::string::npos) << r.libpngError;
            std::string error;
            EXPECT_FALSE(decodePicture(path.string(), error));
            // rfind from position 0 matches only at the start, so the message must open with this
            // prefix and name the file.
            EXPECT_EQ(error.rfind("bad PNG " + path.string() + ": ", 0), 0u) << error;
        }
    }
    // Cut short anywhere, the file is left to libpng, which refuses it.
    const Bytes whole = plain({});
    // Starts with the bare signature and goes up in steps of 5. The last cuts fall inside the
    // 12-byte IEND chunk, so a file with its picture data complete must still be left.
    for (std::size_t cut = 8; cut < whole.size(); cut += 5) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(decodePalettePng(whole.data(), cut));
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tessel::render
