// Reads picture sizes from file headers without decoding the pixels.
#include <cstdint>
#include <fstream>
#include <istream>
#include <streambuf>

#include "display/Image.h"

namespace tessel {
namespace {

// The bytes are widened to unsigned 32 bits before shifting, because a byte promoted to int and
// shifted by 24 could overflow into the sign bit. Bytes 00 00 02 80 give 640.
std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}
unsigned be16(const unsigned char* p) { return (unsigned{p[0]} << 8) | unsigned{p[1]}; }

// Takes long long so that a 32-bit PNG size arrives without turning negative. The side limits are
// tested before the product, which therefore cannot overflow. Both limits are inclusive: 16384 x
// 4096 is exactly 64 * 1024 * 1024 pixels and passes, 16384 x 4097 is refused.
ImageInfo sized(long long w, long long h) {
    ImageInfo info;
    if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide || w * h > kMaxPicturePixels)
        return info;
    info.ok = true;
    info.pixelWidth = static_cast<int>(w);
    info.pixelHeight = static_cast<int>(h);
    return info;
}

ImageInfo probePng(std::istream& in) {
    // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4).
    unsigned char head[24];
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return {};
    static constexpr unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (int i = 0; i < 8; ++i)
        if (head[i] != kSig[i]) return {};
    if (head[12] != 'I' || head[13] != 'H' || head[14] != 'D' || head[15] != 'R') return {};
    return sized(be32(head + 16), be32(head + 20));
}

// Walks the marker segments from just after the two-byte start marker until a frame header gives
// the size. The segment cap bounds the work on a long file that has none.
ImageInfo probeJpeg(std::istream& in) {
    in.seekg(2);
    for (int segments = 0; segments < 4096; ++segments) {
        unsigned char marker[2];
        if (!in.read(reinterpret_cast<char*>(marker), 2) || marker[0] != 0xFF) return {};
        while (marker[1] == 0xFF)  // fill bytes
            if (!in.read(reinterpret_cast<char*>(&marker[1]), 1)) return {};
        const unsigned m = marker[1];
        if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) continue;  // no length field
        if (m == 0xD9 || m == 0xDA) return {};  // image data before any frame header
        unsigned char len[2];
        if (!in.read(reinterpret_cast<char*>(len), 2)) return {};
        // The length counts its own two bytes, so anything below 2 is malformed, and a segment of
        // length 16 has 14 bytes left to skip.
        const unsigned length = be16(len);
        if (length < 2) return {};
        // C4, C8 and CC lie in the frame header range but carry no picture size.
        const bool frameHeader = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (frameHeader) {
            unsigned char sof[6];  // precision, height, width, components
            if (length < 8 || !in.read(reinterpret_cast<char*>(sof), sizeof sof)) return {};
            // Four-component (CMYK) pictures are not drawn.
            if (sof[5] != 1 && sof[5] != 3) return {};
            // Height is stored before width: 08 01 E0 02 80 03 means 8-bit samples, 480 high, 640
            // wide, three components.
            return sized(be16(sof + 3), be16(sof + 1));
        }
        // A skip beyond the end is not checked here; the next marker read fails and ends the
        // probe.
        in.seekg(length - 2, std::ios::cur);
    }
    return {};
}

ImageInfo probe(std::istream& in) {
    unsigned char magic[2];
    if (!in.read(reinterpret_cast<char*>(magic), 2)) return {};
    if (magic[0] == 0x89 && magic[1] == 'P') return probePng(in);
    if (magic[0] == 0xFF && magic[1] == 0xD8) return probeJpeg(in);
    return {};
}

// Reads bytes already in memory, without copying them.
class MemoryBuffer final : public std::streambuf {
public:
    // Only the get area is set, so the const_cast never leads to a write. The bytes must outlive
    // the buffer.
    MemoryBuffer(const unsigned char* data, std::size_t size) {
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(data));
        setg(begin, begin, begin + size);
    }

protected:
    // The base class refuses every seek, and both probes use seekg, so the two seek overrides are
    // required.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        const off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback() : egptr() - eback();
        return seekpos(pos_type(base + off), std::ios_base::in);
    }
    // The position just past the last byte is valid; a read there reports end of data.
    pos_type seekpos(pos_type pos, std::ios_base::openmode) override {
        const off_type at = pos;
        if (at < 0 || at > egptr() - eback()) return pos_type(off_type(-1));
        setg(eback(), eback() + at, egptr());
        return pos;
    }
};

}  // namespace

ImageInfo probeImage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return probe(in);
}

ImageInfo probeImageBytes(const unsigned char* data, std::size_t size) {
    if (!data) return {};
    MemoryBuffer buffer(data, size);
    std::istream in(&buffer);
    return probe(in);
}

}  // namespace tessel
