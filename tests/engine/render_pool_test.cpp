// The memory of large surfaces, kept and reused between frames: what a frame takes must look
// like a fresh surface, what the pool keeps is bounded, and nothing is lost or freed twice.
#include <cairo/cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/SurfacePool.h"

namespace tessel::render {
namespace {

// Takes surfaces from a pool, paints them white and lets them go, then checks the bytes of the
// next surface and the pool's counts of leased and free memory. A block is leased while its
// SurfaceRef lives and goes back when the reference ends, so the scopes and the clearing of
// vectors in these tests are steps of the test. setScreen has to come first, as the pool keeps
// nothing without a size; prepare is then called until it returns false, which means no work is
// left.
constexpr int kW = 200, kH = 320;  // the screen

// The flush is needed before the bytes are read directly. Only w * 4 bytes of a row are looked at,
// so padding up to the stride may hold anything.
bool allClear(cairo_surface_t* s) {
    cairo_surface_flush(s);
    const std::uint8_t* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s), w = cairo_image_surface_get_width(s);
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
        for (int x = 0; x < w * 4; ++x)
            if (d[static_cast<std::ptrdiff_t>(y) * stride + x] != 0) return false;
    return true;
}

void paintWhite(cairo_surface_t* s) {
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
}

// White sets every byte of the first surface, so memory that was not cleared shows at once. The
// taller case is 480 rows, half as many again as the screen, of which only 320 were painted.
TEST(SurfacePool, ASurfaceTakenAgainIsTransparentWhicheverWayItsMemoryWasMadeReady) {
    struct Case {
        const char* name;
        int w, h;
        bool between;  // the pool prepared between the two takes
    };
    for (const Case& c : std::vector<Case>{{"the same size, taken straight back", kW, kH, false},
                                           {"a taller one after it", kW, kH * 3 / 2, false},
                                           {"a narrower one after it", kW / 2, kH, false},
                                           {"cleared between frames", kW, kH, true}}) {
        SCOPED_TRACE(c.name);
        SurfacePool pool;
        pool.setScreen(kW, kH);
        const std::uint8_t* memory = nullptr;
        {
            // The inner scope gives this surface back before the next take; were it still held,
            // the same memory could not be handed out again. The address is kept for comparison
            // only.
            SurfaceRef first = pool.take(kW, kH);
            memory = cairo_image_surface_get_data(first.get());
            paintWhite(first.get());
        }
        if (c.between) pool.prepare(1000);
        SurfaceRef again = pool.take(c.w, c.h);
        ASSERT_TRUE(again);
        EXPECT_EQ(cairo_image_surface_get_data(again.get()), memory) << "the memory was not reused";
        EXPECT_EQ(cairo_image_surface_get_width(again.get()), c.w);
        EXPECT_EQ(cairo_image_surface_get_height(again.get()), c.h);
        EXPECT_TRUE(allClear(again.get()));
    }
}

TEST(SurfacePool, SizesFarFromAScreenAreLeftToCairo) {
    SurfacePool pool;
    pool.setScreen(kW, kH);
    // One size is far too small, one twice as high and one twice as wide. The surface is still
    // held when leasedBytes is read, so zero shows that its memory is not the pool's.
    for (auto [w, h] : std::vector<std::pair<int, int>>{{20, 20}, {kW, kH * 2}, {kW * 2, kH}}) {
        SurfaceRef s = pool.take(w, h);
        ASSERT_TRUE(s);
        EXPECT_TRUE(allClear(s.get()));
        EXPECT_EQ(pool.leasedBytes(), 0u) << w << "x" << h;
    }
    SurfacePool unsized;  // the screen not yet known
    EXPECT_TRUE(unsized.take(kW, kH));
    EXPECT_FALSE(unsized.prepare(1000));
}

TEST(SurfacePool, KeepsAFewBlocksReadyAndNoMore) {
    SurfacePool pool;
    pool.setScreen(kW, kH);
    while (pool.prepare(1)) {
    }
    ASSERT_TRUE(pool.ready());
    const std::size_t ready = pool.freeBytes();
    // A block must have room for one and a half screens: 200 * 4 * 480 = 384000 bytes. The check
    // is a lower bound, so blocks may be larger.
    EXPECT_GE(ready, SurfacePool::kBlocks * static_cast<std::size_t>(kW) * 4 * kH * 3 / 2);

    // A frame that needs more than are ready maps the rest; given back, only a few are kept.
    std::vector<SurfaceRef> taken;
    // The surfaces are held in the vector, so none comes back during the loop and the second half
    // needs new blocks.
    for (std::size_t i = 0; i < SurfacePool::kBlocks * 2; ++i) {
        taken.push_back(pool.take(kW, kH));
        paintWhite(taken.back().get());
    }
    EXPECT_EQ(pool.freeBytes(), 0u);
    // Twice the ready amount for twice the blocks: those mapped on demand are as large as those
    // prepared.
    EXPECT_EQ(pool.leasedBytes(), 2 * ready);
    taken.clear();
    EXPECT_EQ(pool.leasedBytes(), 0u);
    EXPECT_EQ(pool.freeBytes(), ready);
    EXPECT_FALSE(pool.ready()) << "given back unclear and the rest not yet let go";
    while (pool.prepare(1)) {
    }
    EXPECT_TRUE(pool.ready());
    EXPECT_EQ(pool.freeBytes(), ready);
    // The temporary reference lives to the end of the statement, so the surface is valid while it
    // is read and goes back before the next take.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(allClear(pool.take(kW, kH).get()));
}

TEST(SurfacePool, ANewScreenSizeLetsGoOfTheOldBlocks) {
    SurfacePool pool;
    pool.setScreen(kW, kH);
    // Held across the change of size, so the pool meets the old size both among its free blocks
    // and in one returned later.
    SurfaceRef out = pool.take(kW, kH);
    while (pool.prepare(1)) {
    }
    pool.setScreen(kW * 2, kH * 2);
    EXPECT_EQ(pool.freeBytes(), 0u);
    paintWhite(out.get());
    out = {};  // of the old size: let go, not kept
    while (pool.prepare(1)) {
    }
    EXPECT_TRUE(pool.ready());
    SurfaceRef big = pool.take(kW * 2, kH * 2);
    EXPECT_TRUE(allClear(big.get()));
    EXPECT_GT(pool.leasedBytes(), 0u);
}

TEST(SurfacePool, ASurfaceMayOutliveItsPool) {
    // Declared outside the scope so that it is released after the pool is gone; letting it go must
    // not need the pool.
    SurfaceRef kept;
    {
        SurfacePool pool;
        pool.setScreen(kW, kH);
        kept = pool.take(kW, kH);
    }
    paintWhite(kept.get());  // its memory is still its own
    EXPECT_EQ(cairo_surface_status(kept.get()), CAIRO_STATUS_SUCCESS);
}

}  // namespace
}  // namespace tessel::render
