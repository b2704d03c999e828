#pragma once
// Draws a stage with Cairo and Pango into an ARGB32 pixel buffer at the content area's scale.
// Needs no display server. The font configuration is the system's plus the fontconfig file
// shipped with the assets (fonts/fonts.conf under the resource directory).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/Stage.h"

namespace tessel {

struct PixelBuffer {
    int width = 0, height = 0, stride = 0;  // stride in bytes
    std::vector<std::uint8_t> data;           // Cairo ARGB32 (premultiplied, native endian)
};

// Something drawn on top of the stage's pixels by a platform (native widgets in screenshots).
class OverlayPainter {
public:
    virtual ~OverlayPainter() = default;
    // cairo is a cairo_t* (kept opaque so callers need no Cairo header).
    virtual void paintOverlay(void* cairo, const ContentArea& area) = 0;
};

class Renderer {
public:
    explicit Renderer(const Directories& dirs);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Renders the whole screen (letterbox bars black) into `out`, resized as needed.
    void renderStage(Stage& stage, PixelBuffer& out, OverlayPainter* overlay = nullptr);
    // Draws into an existing cairo_t* (the GTK platform's surface).
    void renderStageTo(Stage& stage, void* cairo, OverlayPainter* overlay = nullptr);

    // Writes a PNG of a content-area rectangle of the screen (x, y top-left, in content units).
    bool captureArea(Stage& stage, double x, double y, double w, double h, const std::string& pngPath,
                     OverlayPainter* overlay = nullptr);
    // Writes a PNG of one object and its children, at the content scale, cropped to its bounds.
    bool captureObject(Stage& stage, DisplayObject& obj, const std::string& pngPath);
    bool writePng(const PixelBuffer& buf, const std::string& pngPath) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tessel
