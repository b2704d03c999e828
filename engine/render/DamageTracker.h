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
    bool comparable = false;  // compared with a known last frame (else nothing of it can be kept)
    std::size_t firstChange = 0;  // the first leaf in the drawing order that differs from last frame's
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

    // Leaves of the frame last tracked, in drawing order.
    std::size_t leafCount() const { return last_.size(); }
    const DisplayObject* leafObject(std::size_t i) const { return last_[i].object; }
    // Whether drawing can stop before leaf i and go on from it later: it does not share a faded or
    // masked group (drawn offscreen as a whole) with leaves before it.
    bool canSplitAt(std::size_t i) const { return i >= last_.size() || last_[i].isolatedFrom >= i; }
    // The damage that turns the frame before this one (the kept buffer) into this frame's first
    // upTo leaves drawn alone: what a snapshot of them taken from the screen must draw again.
    Damage sinceLastFrame(std::size_t upTo) const { return compare(now_, upTo); }
    // The leaves a snapshot holds, the first upTo of this frame; and the damage that brings it to
    // this frame's first upTo leaves (none: it still holds them).
    void keepSnapshotLeaves(std::size_t upTo);
    Damage sinceSnapshot(std::size_t upTo) const { return compare(snapshot_, upTo); }
    // The first leaf from `from` on that covers the whole screen and was not drawn last frame (a
    // cover coming up); `from` itself when there is none.
    std::size_t coverFrom(std::size_t from) const;
    // A group that started fading in this frame, unmasked, first in the drawing order, whose
    // content is what the kept buffer shows: nothing else was drawn over it last frame and nothing
    // in it changed but its alpha. Null when there is none.
    const DisplayObject* fadeStartingFromScreen() const { return fadeFromScreen_; }

private:
    struct Leaf {
        const DisplayObject* object = nullptr;
        std::uint64_t summary = 0;
        std::uint64_t asIfOpaque = 0;  // the summary with its outermost fading group at alpha 1
        DeviceRect box;
        bool upright = true;  // not turned: its edges come out the same under a clip
        std::size_t isolatedFrom = kNotIsolated;  // the first leaf of its outermost offscreen group
        bool operator==(const Leaf& o) const { return object == o.object && summary == o.summary; }
    };
    void walk(const DisplayObject& o, const cairo_matrix_t& m, std::uint64_t context, std::uint64_t opaqueContext);
    const DisplayObject* findFadeFromScreen() const;
    // The damage between `before` and this frame's first upTo leaves.
    Damage compare(const std::vector<Leaf>& before, std::size_t upTo) const;

    static constexpr std::size_t kNotIsolated = static_cast<std::size_t>(-1);
    // now_: this frame's leaves while walking; once tracked, the frame before's.
    std::vector<Leaf> last_, now_, snapshot_;
    std::size_t isolatedFrom_ = kNotIsolated;  // while walking
    struct Fading {
        const DisplayObject* group = nullptr;  // the first outermost group that fades, unmasked
        std::size_t first = 0, end = 0;         // its leaves in this frame
    } fading_;
    const DisplayObject* fadeFromScreen_ = nullptr;
    bool known_ = false;
    int width_ = 0, height_ = 0;
    unsigned fontGeneration_ = 0;
    TreePainter* painter_ = nullptr;  // for the frame being tracked
    ContentHasher* hasher_ = nullptr;
};

}  // namespace tessel::render
