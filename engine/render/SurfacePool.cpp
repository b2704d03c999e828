/*
 * Hands out pixel memory for surfaces of about a screen's size from blocks of one common size, and
 * gets each block back through a Cairo callback when its surface ends. take() picks a free block
 * or maps a new one, giveBack() files it again, and prepare() does the slow unmapping, clearing
 * and mapping between frames. Until setScreen() has set the block size, requests go to Cairo.
 */
#include "render/SurfacePool.h"

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tessel::render {
namespace {

struct Block {
    std::uint8_t* data = nullptr;
    std::size_t bytes = 0;
    std::size_t dirty = 0;  // bytes from the start that may not be zero
};

// Mapped with its pages present, so that no frame faults them in one by one.
Block mapBlock(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) return {};
    return {static_cast<std::uint8_t*>(p), bytes, 0};
}

void unmapBlock(Block& b) {
    if (b.data) munmap(b.data, b.bytes);
    b = {};
}

constexpr std::size_t kPage = 64 * 1024;

}  // namespace

struct SurfacePool::State {
    std::size_t blockBytes = 0;  // 0 until the screen is known
    // Requests below this go to Cairo, so that a small surface does not tie up a whole block.
    std::size_t minBytes = 0;
    std::vector<Block> free;
    std::vector<Block> unneeded;  // unmapped between frames: that costs a frame as much as mapping
    // Counts whole blocks, not just the bytes their surfaces use.
    std::size_t leased = 0;
    // Once the pool has ended, giveBack() unmaps a returning block at once instead of filing it.
    bool alive = true;
    ~State() {
        for (Block& b : free) unmapBlock(b);
        for (Block& b : unneeded) unmapBlock(b);
    }
};

namespace {

// Travels with a surface as its user data; the shared pointer keeps State alive until the last
// surface has ended.
struct Lease {
    std::shared_ptr<SurfacePool::State> state;
    Block block;
};

// Cairo tells user data apart by the key's address, so its contents do not matter.
const cairo_user_data_key_t kLeaseKey{};

// Called by Cairo when a pooled surface ends.
void giveBack(void* p) {
    std::unique_ptr<Lease> lease(static_cast<Lease*>(p));
    SurfacePool::State& s = *lease->state;
    s.leased -= lease->block.bytes;
    // A block sized for an earlier screen, or one beyond kBlocks, waits in `unneeded` for
    // prepare() to unmap it.
    if (!s.alive)
        unmapBlock(lease->block);
    else if (lease->block.bytes == s.blockBytes && s.free.size() < SurfacePool::kBlocks)
        s.free.push_back(lease->block);
    else
        s.unneeded.push_back(lease->block);
}

}  // namespace

SurfacePool::SurfacePool() : state_(std::make_shared<State>()) {}

SurfacePool::~SurfacePool() {
    state_->alive = false;
    for (Block& b : state_->free) unmapBlock(b);
    for (Block& b : state_->unneeded) unmapBlock(b);
    state_->free.clear();
    state_->unneeded.clear();
}

void SurfacePool::setScreen(int width, int height) {
    if (width <= 0 || height <= 0) return;
    const std::size_t screen =
        static_cast<std::size_t>(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width)) * static_cast<std::size_t>(height);
    // One and a half screens, rounded up to whole 64 KiB steps: 1920x1080 needs 8294400 bytes, so
    // a block has 12451840 (190 steps).
    const std::size_t block = (screen * 3 / 2 + kPage - 1) / kPage * kPage;
    State& s = *state_;
    if (block == s.blockBytes) return;
    s.unneeded.insert(s.unneeded.end(), s.free.begin(), s.free.end());
    s.free.clear();
    s.blockBytes = block;
    s.minBytes = screen / 4;
}

SurfaceRef SurfacePool::take(int w, int h, bool cleared) {
    State& s = *state_;
    const int stride = w > 0 ? cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w) : -1;
    const std::size_t need = stride > 0 && h > 0 ? static_cast<std::size_t>(stride) * static_cast<std::size_t>(h) : 0;
    if (need == 0 || need < s.minBytes || need > s.blockBytes)
        return SurfaceRef(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    Block b;
    if (!s.free.empty()) {
        // The cleanest first: it has the least left to clear.
        auto it = std::min_element(s.free.begin(), s.free.end(), [](const Block& x, const Block& y) { return x.dirty < y.dirty; });
        b = *it;
        s.free.erase(it);
    } else {
        b = mapBlock(s.blockBytes);
        if (!b.data) return SurfaceRef(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    }
    // Bytes past `dirty` are zero already and bytes past `need` are not seen by this surface. With
    // 8 MB dirty and 5 MB needed, 5 MB are cleared and the mark stays at 8.
    if (cleared && b.dirty) std::memset(b.data, 0, std::min(b.dirty, need));
    b.dirty = std::max(b.dirty, need);
    SurfaceRef surface(cairo_image_surface_create_for_data(b.data, CAIRO_FORMAT_ARGB32, w, h, stride));
    auto lease = std::make_unique<Lease>(Lease{state_, b});
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface.get(), &kLeaseKey, lease.get(), giveBack) != CAIRO_STATUS_SUCCESS) {
        // The surface must end before the memory it points to is unmapped.
        surface = SurfaceRef();
        unmapBlock(b);
        return SurfaceRef(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    }
    lease.release();  // Cairo owns it now
    s.leased += b.bytes;
    return surface;
}

bool SurfacePool::prepare(double budgetMs) {
    State& s = *state_;
    if (s.blockBytes == 0) return false;
    const auto start = std::chrono::steady_clock::now();
    for (bool first = true;; first = false) {
        const double spent = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The first step runs whatever the budget, so repeated calls always get on.
        if (!first && spent >= budgetMs) return !ready();
        // Old memory is given up before new blocks are mapped, which keeps the total down.
        if (!s.unneeded.empty()) {
            unmapBlock(s.unneeded.back());
            s.unneeded.pop_back();
        } else if (auto dirty = std::find_if(s.free.begin(), s.free.end(), [](const Block& b) { return b.dirty > 0; });
            dirty != s.free.end()) {
            std::memset(dirty->data, 0, dirty->dirty);
            dirty->dirty = 0;
        } else if (s.free.size() < kBlocks) {
            Block b = mapBlock(s.blockBytes);
            if (!b.data) return false;  // no memory to spare: frames map their own
            s.free.push_back(b);
        } else {
            return false;
        }
    }
}

bool SurfacePool::ready() const {
    const State& s = *state_;
    return s.unneeded.empty() && s.free.size() >= static_cast<std::size_t>(kBlocks) &&
           std::none_of(s.free.begin(), s.free.end(), [](const Block& b) { return b.dirty > 0; });
}

std::size_t SurfacePool::freeBytes() const { return state_->free.size() * state_->blockBytes; }

std::size_t SurfacePool::leasedBytes() const { return state_->leased; }

}  // namespace tessel::render
