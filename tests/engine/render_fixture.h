#pragma once
// Rendering tests: a stage in a fresh temporary resource folder, fixture pictures written there
// with Cairo at run time, and pixel read-back.
#include <cairo/cairo.h>  // the engine links Cairo; tests only need the header
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/Runtime.h"
#include "display/Stage.h"
#include "render/Fonts.h"
#include "render/Renderer.h"

namespace tessel::testing {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

// Pixel of a Cairo ARGB32 buffer, un-premultiplied.
inline Rgba pixelAt(const std::uint8_t* data, int stride, int x, int y) {
    const std::uint32_t p = *reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride + x * 4);
    Rgba c{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF),
           static_cast<int>(p >> 24)};
    if (c.a > 0 && c.a < 255) {
        c.r = c.r * 255 / c.a;
        c.g = c.g * 255 / c.a;
        c.b = c.b * 255 / c.a;
    }
    return c;
}

inline ::testing::AssertionResult near(const Rgba& got, const Rgba& want, int tolerance = 12) {
    auto off = [&](int a, int b) { return a - b > tolerance || b - a > tolerance; };
    if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b) || off(got.a, want.a))
        return ::testing::AssertionFailure() << "pixel (" << got.r << "," << got.g << "," << got.b << "," << got.a
                                             << ") expected (" << want.r << "," << want.g << "," << want.b << ","
                                             << want.a << ")";
    return ::testing::AssertionSuccess();
}

inline constexpr Rgba kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255}, kRed{255, 0, 0, 255},
    kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kClear{0, 0, 0, 0};

// Writes a w x h PNG; paint draws on it (a flat colour when not given).
template <class PaintFn>
void writePicture(const std::filesystem::path& path, int w, int h, PaintFn paint) {
    std::filesystem::create_directories(path.parent_path());
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
}
inline void writeFlatPicture(const std::filesystem::path& path, int w, int h, Rgba c) {
    writePicture(path, w, h, [&](cairo_t* cr) {
        cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
        cairo_paint(cr);
    });
}

// A throwaway app folder with resource/, documents/ and tmp/.
// Pixels that differ in any byte between two frames of one size; -1 when the sizes differ.
inline int differingPixels(const PixelBuffer& a, const PixelBuffer& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (std::memcmp(a.data.data() + static_cast<std::ptrdiff_t>(y) * a.stride + x * 4,
                            b.data.data() + static_cast<std::ptrdiff_t>(y) * b.stride + x * 4, 4) != 0)
                ++n;
    return n;
}

class RenderTest : public ::testing::Test {
protected:
    RenderTest() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& ch : name)
            if (ch == '/') ch = '_';
        root_ = std::filesystem::temp_directory_path() / ("tessel-render-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(root_);
        dirs_.resource = root_ / "resource";
        dirs_.documents = root_ / "documents";
        dirs_.temporary = root_ / "tmp";
        for (const auto* d : {&dirs_.resource, &dirs_.documents, &dirs_.temporary}) std::filesystem::create_directories(*d);
    }
    ~RenderTest() override { std::filesystem::remove_all(root_); }

    // A stage of w x h content units on pw x ph pixels.
    Stage& makeStage(double w, double h, int pw, int ph) {
        stage_ = std::make_unique<Stage>(runtime_, ContentArea{w, h, pw, ph}, dirs_);
        renderer_ = std::make_unique<Renderer>(dirs_);
        return *stage_;
    }
    const PixelBuffer& render() {
        renderer_->renderStage(*stage_, frame_);
        return frame_;
    }
    // The stage drawn whole by a renderer that has drawn nothing: what every frame drawn over the
    // kept one must equal.
    PixelBuffer wholeRepaint() const {
        Renderer whole(dirs_);
        whole.setFullRepaint(true);
        PixelBuffer out;
        whole.renderStage(*stage_, out);
        return out;
    }
    Rgba at(int px, int py) const { return pixelAt(frame_.data.data(), frame_.stride, px, py); }
    std::filesystem::path resource(const std::string& file) const { return dirs_.resource / file; }

    std::filesystem::path root_;
    Directories dirs_;
    FontTextMeasurer texts_;
    VirtualClock clock_;
    Runtime runtime_{clock_};
    std::unique_ptr<Stage> stage_;
    std::unique_ptr<Renderer> renderer_;
    PixelBuffer frame_;
};

}  // namespace tessel::testing
