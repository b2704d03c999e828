#pragma once
// Internal to the renderer: finds what changed on screen since the last frame drawn into a kept
// buffer. Each frame the tree is walked once, every drawn leaf summed up as a hash of all that
// decides its pixels (its own properties, its device matrix, the alpha, masks and clips of the
// groups above it, the picture read from disk) and its device box; a leaf whose summary differs
// from the one drawn at the same place in the drawing order damages its old and new boxes.
// Comparing by place in the order keeps a reordering correct: everything after it is damaged.
// Cairo rounds the antialiased edges of turned shapes differently under a clip, so a frame whose
// damage meets a turned leaf is drawn whole. An object cached as a layer is one leaf: its picture
// is laid pixel for pixel, the same under any clip, so a turned layer never forces a whole frame.
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/ContentHash.h"
#include "render/TreePainter.h"

namespace tessel::render {

// Pixel-aligned rectangles to repaint; `full` when everything must be drawn.
struct Damage {
    bool full = true;
    std::vector<cairo_rectangle_int_t> rects;
    bool none() const { return !full && rects.empty(); }
};

class DamageTracker {
public:
    // The damage of this frame against the last one, for a screen of width x height pixels;
    // `content` maps content units to device pixels, `painter` measures boxes.
    Damage update(const DisplayObject& root, const cairo_matrix_t& content, TreePainter& painter,
                  PictureCache& pictures, const Directories& dirs, double scale, int width, int height);
    // The kept buffer no longer holds the last frame: the next one is drawn whole.
    void forget() { last_.clear(), known_ = false; }

private:
    struct Leaf {
        const DisplayObject* object = nullptr;
        std::uint64_t summary = 0;
        DeviceRect box;
        bool upright = true;  // not turned: its edges come out the same under a clip
        bool operator==(const Leaf& o) const { return object == o.object && summary == o.summary; }
    };
    void walk(const DisplayObject& o, const cairo_matrix_t& m, std::uint64_t context);

    std::vector<Leaf> last_, now_;
    bool known_ = false;
    int width_ = 0, height_ = 0;
    unsigned fontGeneration_ = 0;
    TreePainter* painter_ = nullptr;  // for the frame being tracked
    ContentHasher* hasher_ = nullptr;
};

}  // namespace tessel::render
