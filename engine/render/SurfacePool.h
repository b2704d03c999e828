#pragma once
// Internal to the renderer: the pixel memory of large surfaces (layers, the screen's copies),
// made ready between frames and reused. A fresh surface of a screen's size costs more in page
// faults than drawing into it does, so a frame that needs one takes memory already mapped.
// Memory a surface leaves goes back to the pool when it ends; the pool keeps at most a few blocks.
#include <cstddef>
#include <memory>

#include "render/Picture.h"

namespace tessel::render {

class SurfacePool {
public:
    // How many free blocks are kept ready, each 1.5 screens (a door layer cut to the screen's
    // columns is 1.49 screens tall).
    static constexpr std::size_t kBlocks = 3;

    SurfacePool();
    ~SurfacePool();
    SurfacePool(const SurfacePool&) = delete;
    SurfacePool& operator=(const SurfacePool&) = delete;

    // Sets the screen's pixel size, which sizes the blocks. A change lets go of the free blocks.
    void setScreen(int width, int height);

    // An ARGB32 image surface of w x h pixels, transparent unless `cleared` is false (the caller
    // then sets every pixel itself). Sizes well below a screen or above a block come from Cairo.
    // An empty reference when the memory cannot be had.
    SurfaceRef take(int w, int h, bool cleared = true);

    // Between frames: maps and clears blocks until kBlocks are ready, for about budgetMs at most
    // (at least one step). True when more remains to do.
    bool prepare(double budgetMs);
    bool ready() const;

    // Bytes of the free blocks kept (ready or to be cleared), and of the blocks out in surfaces.
    std::size_t freeBytes() const;
    std::size_t leasedBytes() const;

    struct State;

private:
    std::shared_ptr<State> state_;  // shared with the surfaces out, which may outlive the pool
};

}  // namespace tessel::render
