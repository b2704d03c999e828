// The picture cache's sprite sheets: a palette sheet is read band by band as its frames are
// first drawn, and each frame drawn is expanded on its own; any other sheet is decoded whole.
#include <algorithm>
#include <cmath>

#include "render/RenderCaches.h"

namespace tessel::render {
namespace {

// Expanded frames kept per sheet: a whole turn of the spinner at scale 2 (88 of 194 x 194 px).
constexpr std::size_t kFrameBudgetBytes = 16u * 1024 * 1024;

bool whole(double v) { return v == std::floor(v); }

std::size_t surfaceBytes(cairo_surface_t* s) {
    return static_cast<std::size_t>(cairo_image_surface_get_stride(s)) *
           static_cast<std::size_t>(cairo_image_surface_get_height(s));
}

}  // namespace

PictureCache::Entry* PictureCache::indexedSheet(const std::string& path1x, double scale) {
    Entry* e = current(path1x, scale);
    if (!e || e->sheetOpened) return e;
    e->sheetOpened = true;
    if (e->decoded) return e;  // already whole
    std::string error;
    switch (IndexedPng::open(e->variant, e->indexed, error)) {
    case IndexedPng::Opened::Yes:
        e->picture.pixelWidth = e->indexed->width();
        e->picture.pixelHeight = e->indexed->height();
        setNaturalSize(*e, path1x);
        return e;
    case IndexedPng::Opened::NotIndexed: return e;
    case IndexedPng::Opened::Failed: break;
    }
    e->ok = false;
    lastError_ = "bad PNG " + e->variant + ": " + error;
    return nullptr;
}

cairo_surface_t* PictureCache::expandedFrame(Entry& e, const std::array<int, 4>& rect) {
    if (auto it = e.frames.find(rect); it != e.frames.end()) {
        it->second.used = frame_;
        return it->second.surface.get();
    }
    std::string error;
    if (!e.indexed->readRowsUpTo(rect[1] + rect[3], error)) {
        // Drawn no further, as a picture that fails to decode.
        e.ok = false;
        e.indexed.reset();
        e.frames.clear();
        lastError_ = "bad PNG " + e.variant + ": " + error;
        return nullptr;
    }
    SurfaceRef s = e.indexed->expand(rect[0], rect[1], rect[2], rect[3]);
    if (!s) {
        lastError_ = "no memory for a frame of " + e.variant;
        return nullptr;
    }
    // Within the budget, the frames drawn longest ago go first.
    std::size_t total = surfaceBytes(s.get());
    for (const auto& [r, f] : e.frames) total += surfaceBytes(f.surface.get());
    while (total > kFrameBudgetBytes && !e.frames.empty()) {
        auto oldest = std::min_element(e.frames.begin(), e.frames.end(),
                                       [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        total -= surfaceBytes(oldest->second.surface.get());
        e.frames.erase(oldest);
    }
    Frame& f = e.frames[rect];
    f.surface = std::move(s);
    f.used = frame_;
    return f.surface.get();
}

bool PictureCache::sheetFrame(const std::string& path1x, double scale, const ImageSheet& sheet, const SheetFrame& f,
                              SheetPixels& out) {
    out = {};
    Entry* e = indexedSheet(path1x, scale);
    if (e && !e->indexed) e = decoded(path1x, scale);
    if (!e) return false;
    const Picture& p = e->picture;
    // Frame rectangles are in 1x units; a denser sheet holds them at its own density.
    const double kx = p.pixelWidth / (sheet.width > 0 ? sheet.width : p.naturalWidth);
    const double ky = p.pixelHeight / (sheet.height > 0 ? sheet.height : p.naturalHeight);
    const double x0 = std::clamp(f.x * kx, 0.0, static_cast<double>(p.pixelWidth));
    const double y0 = std::clamp(f.y * ky, 0.0, static_cast<double>(p.pixelHeight));
    const double x1 = std::clamp((f.x + f.w) * kx, 0.0, static_cast<double>(p.pixelWidth));
    const double y1 = std::clamp((f.y + f.h) * ky, 0.0, static_cast<double>(p.pixelHeight));
    if (!(x1 > x0) || !(y1 > y0)) return true;
    out.width = x1 - x0;
    out.height = y1 - y0;
    if (e->indexed && whole(x0) && whole(y0) && whole(x1) && whole(y1)) {
        cairo_surface_t* frame = expandedFrame(
            *e, {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(out.width), static_cast<int>(out.height)});
        if (!frame) return false;
        out.surface = SurfaceRef(cairo_surface_reference(frame));
        return true;
    }
    // A frame off the pixel grid is cut from the whole picture as Cairo cuts it. A sub-surface,
    // so that filtering never reaches into the neighbouring frames.
    if (e->indexed && !(e = decoded(path1x, scale))) return false;
    out.surface = SurfaceRef(cairo_surface_create_for_rectangle(e->picture.surface.get(), x0, y0, out.width, out.height));
    return true;
}

}  // namespace tessel::render
