#include "render/LayerCache.h"

#include <algorithm>
#include <vector>

namespace tessel::render {
namespace {

// A layer hidden for a few seconds keeps its picture; a screen of big layers does not pile up.
constexpr std::uint64_t kKeepUnusedFrames = 180;
constexpr std::size_t kBudgetBytes = 96u * 1024 * 1024;

}  // namespace

cairo_surface_t* LayerCache::find(const DisplayObject* obj, std::uint64_t key, bool blackBeneath) {
    auto it = entries_.find(obj);
    if (it != entries_.end() && it->second.key == key && (!it->second.overBlack || blackBeneath)) {
        it->second.used = frame_;
        return it->second.surface.get();
    }
    // The key sums up all that decides the picture, so another object's picture under the same key
    // is this one's too (the search's two doors). Not one drawn over black: that also holds what
    // lay beneath.
    for (auto& [other, e] : entries_)
        if (e.key == key && !e.overBlack) {
            e.used = frame_;
            return store(obj, key, e.surface);
        }
    return nullptr;
}

cairo_surface_t* LayerCache::store(const DisplayObject* obj, std::uint64_t key, SurfaceRef surface, bool overBlack) {
    Entry& e = entries_[obj];
    bytes_ -= e.bytes;
    e.key = key;
    e.overBlack = overBlack;
    e.surface = std::move(surface);
    e.used = frame_;
    e.bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(e.surface.get())) *
              static_cast<std::size_t>(cairo_image_surface_get_height(e.surface.get()));
    bytes_ += e.bytes;
    return e.surface.get();
}

void LayerCache::beginFrame() {
    ++frame_;
    std::erase_if(entries_, [this](const auto& kv) {
        const bool old = kv.second.used + kKeepUnusedFrames < frame_;
        if (old) bytes_ -= kv.second.bytes;
        return old;
    });
    if (bytes_ <= kBudgetBytes) return;
    // Over budget: the least recently drawn go first.
    std::vector<std::pair<std::uint64_t, const DisplayObject*>> byAge;
    for (const auto& [obj, e] : entries_) byAge.emplace_back(e.used, obj);
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [used, obj] : byAge) {
        if (bytes_ <= kBudgetBytes) break;
        auto it = entries_.find(obj);
        bytes_ -= it->second.bytes;
        entries_.erase(it);
    }
}

}  // namespace tessel::render
