#pragma once
// Draws a stage with Cairo and Pango into an ARGB32 pixel buffer at the content area's scale.
// Needs no display server. The font configuration is the system's plus the fontconfig file
// shipped with the assets (assets/fonts/fonts.conf under the resource directory); constructing
// a renderer loads it (see render/Fonts.h).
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

    // Renders the screen (letterbox bars black) into `out`, resized as needed. When `out` holds
    // the last frame this renderer drew into it, only what changed since is drawn again; the
    // pixels are the same as a whole repaint's. A buffer changed by someone else in between
    // must be given to forgetLastFrame() first.
    void renderStage(Stage& stage, PixelBuffer& out, OverlayPainter* overlay = nullptr);
    // The same for a Cairo image surface (cairo_surface_t*) of the screen's pixel size that
    // keeps its pixels between frames, such as a window's frame; any other surface is drawn whole.
    void renderStageToImage(Stage& stage, void* imageSurface);
    // Every frame drawn whole (the reference that partial frames are compared with).
    void setFullRepaint(bool always);
    void forgetLastFrame();
    // Work for the frames to come, done between frames by the platform's loop once a frame is
    // presented, for about budgetMs: the memory of large surfaces (layers, the screen's copies)
    // mapped and cleared ahead, so that no frame waits for fresh pages, the next frame of each
    // sprite playing on the stage read from its sheet, and the layers of objects about to be shown
    // drawn or their pictures read (DisplayObject::setLayerDrawnAhead). True when more remains.
    bool betweenFrames(Stage& stage, double budgetMs = kBetweenFramesMs);
    // What a frame loop gives it: a quarter of a 60 Hz frame's interval.
    static constexpr double kBetweenFramesMs = 4;
    // Draws into an existing cairo_t* (the GTK platform's surface) whose current matrix maps
    // screen pixels; only what lies inside its clip is drawn.
    void renderStageTo(Stage& stage, void* cairo, OverlayPainter* overlay = nullptr);

    // Writes a PNG of a content-area rectangle of the screen (x, y top-left, in content units).
    bool captureArea(Stage& stage, double x, double y, double w, double h, const std::string& pngPath,
                     OverlayPainter* overlay = nullptr);
    // Writes a PNG of one object and its children, at the content scale, cropped to its bounds.
    bool captureObject(Stage& stage, DisplayObject& obj, const std::string& pngPath);
    // Written through a temporary file and a rename, so a failed write leaves the old file.
    bool writePng(const PixelBuffer& buf, const std::string& pngPath) const;

    // Why the last capture or write failed, or the first problem of the last frame drawn (a
    // picture or mask that could not be read); empty when all went well.
    const std::string& lastError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tessel
