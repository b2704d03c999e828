#pragma once
// Internal to the renderer: the pictures of objects cached as layers (see
// DisplayObject::setCachedAsLayer), each kept with a summary of what it holds so that it is
// drawn again only when its content or its turn and scale change. Layers not drawn for a while go.
// Its pool holds the memory large layers and the renderer's screen copies are made in.
#include <cstdint>
#include <unordered_map>

#include "display/DisplayObject.h"
#include "render/Picture.h"
#include "render/SurfacePool.h"

namespace tessel::render {

class LayerCache {
public:
    // The layer kept for obj when it holds `key`, else null. One stored `overBlack` holds the
    // object drawn over black rather than over nothing, so it serves only where black is beneath.
    cairo_surface_t* find(const DisplayObject* obj, std::uint64_t key, bool blackBeneath = false);
    cairo_surface_t* store(const DisplayObject* obj, std::uint64_t key, SurfaceRef surface, bool overBlack = false);
    void beginFrame();
    SurfacePool& pool() { return pool_; }

private:
    struct Entry {
        std::uint64_t key = 0;
        SurfaceRef surface;
        std::uint64_t used = 0;
        std::size_t bytes = 0;
        bool overBlack = false;
    };
    SurfacePool pool_;  // before the entries, whose surfaces give their memory back to it
    std::unordered_map<const DisplayObject*, Entry> entries_;
    std::uint64_t frame_ = 1;
    std::size_t bytes_ = 0;
};

}  // namespace tessel::render
