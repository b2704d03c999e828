#pragma once
// Internal to the renderer: 64-bit summaries of everything that decides an object's pixels, so
// that a kept frame or a cached layer can tell whether what it holds is still what would be
// drawn. Content is hashed rather than revisions or addresses: a new object can take a freed
// one's address.
#include <cairo.h>

#include <cstdint>
#include <string>

#include "display/DisplayObject.h"
#include "render/RenderCaches.h"

namespace tessel::render {

// FNV-1a over bytes.
struct Hash {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void num(double v) { bytes(&v, sizeof v); }
    void num(std::uint64_t v) { bytes(&v, sizeof v); }
    void text(const std::string& s) {
        num(static_cast<std::uint64_t>(s.size()));
        bytes(s.data(), s.size());
    }
    void matrix(const cairo_matrix_t& m) {
        for (double v : {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}) num(v);
    }
    void color(const Color& c) {
        for (double v : {c.r, c.g, c.b, c.a}) num(v);
    }
};

class ContentHasher {
public:
    ContentHasher(PictureCache& pictures, const Directories& dirs, double scale)
        : pictures_(pictures), dirs_(dirs), scale_(scale) {}

    // The object's own properties (not its placement, nor its children), with or without its alpha;
    // `asIfOpaque` hashes an alpha of 1 in its place.
    void own(Hash& h, const DisplayObject& o, bool withAlpha = true, bool asIfOpaque = false);
    // The object and the drawn part of its subtree, children with their placement, leaving out
    // the object's own placement and alpha: what a layer of it holds.
    void subtree(Hash& h, const DisplayObject& o);

private:
    void paint(Hash& h, const Paint& p);
    void picture(Hash& h, const std::string& file, BaseDir baseDir);

    PictureCache& pictures_;
    const Directories& dirs_;
    double scale_;
};

}  // namespace tessel::render
