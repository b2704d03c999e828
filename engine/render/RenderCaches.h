#pragma once
// Internal to the renderer: decoded pictures and text layouts kept between frames. Pictures are
// keyed by file and variant and re-read when the file changes on disk (captures and downloads
// overwrite files); layouts are keyed by text and style. Entries not drawn for a while go.
#include <pango/pango.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "display/Text.h"
#include "render/IndexedPng.h"
#include "render/Picture.h"

namespace tessel::render {

struct Picture {
    SurfaceRef surface;  // the variant chosen for the scale
    int pixelWidth = 0, pixelHeight = 0;
    double naturalWidth = 0, naturalHeight = 0;  // the 1x file's pixel size, in content units
};

// One frame of a sprite sheet, cut out of the variant chosen for the scale.
struct SheetPixels {
    SurfaceRef surface;            // exactly the frame's pixels; empty when it covers none
    double width = 0, height = 0;  // its size in the sheet's pixels
};

class PictureCache {
public:
    PictureCache() = default;
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The picture to draw for a 1x file at a display scale; null when neither the file nor a
    // variant is a picture that can be drawn.
    const Picture* picture(const std::string& path1x, double scale);
    // The picture's luminance as coverage, for masks; null like picture().
    cairo_surface_t* mask(const std::string& path1x, double scale, const Picture** picture);
    // The picture resampled to exactly w x h pixels, made on the first ask so that a picture
    // looks the same in every frame it is drawn (a kept frame mixes old and new pixels). Sizes
    // not asked for in the last frames go, so animated sizes do not fill the cache.
    cairo_surface_t* resampledCopy(const std::string& path1x, double scale, int w, int h);
    // The same for the mask coverage of the picture.
    cairo_surface_t* resampledMask(const std::string& path1x, double scale, int w, int h);
    // Frame f of a sheet whose picture is the 1x file. A palette sheet is read only down to the
    // frames asked for so far and each frame expanded on its own, so the first frame pays for a
    // band of rows; other sheets are decoded whole. False when the picture cannot be drawn.
    bool sheetFrame(const std::string& path1x, double scale, const ImageSheet& sheet, const SheetFrame& f,
                    SheetPixels& out);

    // Which reading of the file is current (0: none); changes when the file changes on disk.
    // Asks the file system only: a picture is decoded when it is first drawn.
    std::uint64_t version(const std::string& path1x, double scale);

    void beginFrame();
    // Why the last failed picture failed.
    const std::string& lastError() const { return lastError_; }

private:
    struct Stamp {
        bool exists = false;
        std::int64_t mtimeNs = 0;
        std::int64_t size = 0;
        ino_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Sized {
        SurfaceRef surface;
        std::uint64_t firstAsked = 0, used = 0;
    };
    struct Frame {
        SurfaceRef surface;
        std::uint64_t used = 0;
    };
    struct Entry {
        bool ok = false;
        bool decoded = false;
        bool sheetOpened = false;             // tried to read it as an indexed sheet
        std::unique_ptr<IndexedPng> indexed;  // that sheet, when it is one
        std::map<std::array<int, 4>, Frame> frames;  // its frames expanded: x, y, w, h in pixels
        Picture picture;
        std::string variant;  // the file actually read
        Stamp stamp;
        std::uint64_t checked = 0, used = 0, reading = 0;
        SurfaceRef mask;
        std::map<std::pair<int, int>, Sized> sized, sizedMasks;
        std::size_t bytes() const;
    };
    Entry* current(const std::string& path1x, double scale);
    cairo_surface_t* steadyCopy(std::map<std::pair<int, int>, Sized>& copies, cairo_surface_t* from, int w, int h);
    void reload(Entry& e, const std::string& variant, const Stamp& stamp);
    Entry* decoded(const std::string& path1x, double scale);
    void setNaturalSize(Entry& e, const std::string& path1x);
    Entry* indexedSheet(const std::string& path1x, double scale);
    cairo_surface_t* expandedFrame(Entry& e, const std::array<int, 4>& rect);
    static Stamp stampOf(const std::string& path);
    void evict();

    std::unordered_map<std::string, Entry> entries_;
    std::uint64_t frame_ = 1;
    std::uint64_t readings_ = 0;
    std::string lastError_;
};

class TextCache {
public:
    TextCache() = default;
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    PangoLayout* layout(const std::string& text, const TextStyle& style);
    void beginFrame();

private:
    struct Unref {
        void operator()(PangoLayout* l) const { g_object_unref(l); }
    };
    struct Entry {
        std::unique_ptr<PangoLayout, Unref> layout;
        std::uint64_t used = 0;
    };
    std::unordered_map<std::string, Entry> entries_;
    std::uint64_t frame_ = 1;
    unsigned fontGeneration_ = 0;
};

}  // namespace tessel::render
