// Captures of a screen area and of one object, written as PNG files.
#include "display/Group.h"
#include "display/Shapes.h"
#include "render_fixture.h"

namespace tessel::testing {
namespace {

// Draws small stages through the renderer's capture calls and checks the pixels and files that
// come out. A test calls makeStage, which also makes a fresh renderer_, then captures to a PNG
// under dirs_.temporary and reads it back with readPng, so the checks see what reached the disk.
// Expected sizes follow from the units-to-pixels ratio given to makeStage. The last test draws
// into a Cairo surface of its own instead.
class RenderCapture : public RenderTest {
protected:
    struct Png {
        int width = 0, height = 0;
        cairo_surface_t* surface = nullptr;
        Rgba at(int x, int y) const {
            return pixelAt(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface), x, y);
        }
        ~Png() {
            if (surface) cairo_surface_destroy(surface);
        }
    };
    std::unique_ptr<Png> readPng(const std::filesystem::path& path) {
        auto png = std::make_unique<Png>();
        png->surface = cairo_image_surface_create_from_png(path.c_str());
        // Cairo hands back an error surface, not null, when the file is absent or unreadable, so
        // the status decides. Returning here destroys png, whose destructor releases that surface
        // too.
        if (cairo_surface_status(png->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
        png->width = cairo_image_surface_get_width(png->surface);
        png->height = cairo_image_surface_get_height(png->surface);
        return png;
    }
};

TEST_F(RenderCapture, AreaCaptureHasThePixelSizeOfTheAreaAndItsContent) {
    Stage& stage = makeStage(100, 200, 200, 400);  // scale 2
    auto& top = stage.root().add<Rect>(100, 36);
    top.setAnchor(0, 0);
    top.setPosition(0, 0);
    top.setFill(Color{1, 0, 0, 1});
    auto& body = stage.root().add<Rect>(100, 100);
    body.setAnchor(0, 0);
    body.setPosition(0, 36);
    body.setFill(Color{0, 0, 1, 1});
    const auto file = dirs_.temporary / "matchStateScreen.png";
    // The area covers y 36 to 140 and the body ends at 136, so (136 - 36) * 2 = 200 rows are blue
    // and the last 8 of the 208 are black.
    ASSERT_TRUE(renderer_->captureArea(stage, 0, 36, 100, 104, file.string())) << renderer_->lastError();
    auto png = readPng(file);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 200);
    EXPECT_EQ(png->height, 208);
    EXPECT_TRUE(near(png->at(100, 1), kBlue));     // the area starts below the red strip
    EXPECT_TRUE(near(png->at(100, 198), kBlue));
    EXPECT_TRUE(near(png->at(100, 204), kBlack));  // below the body: the black screen
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));
}

TEST_F(RenderCapture, ObjectCaptureIsCroppedToItsBoundsWithAClearBackground) {
    Stage& stage = makeStage(100, 100, 200, 200);
    auto& group = stage.root().add<Group>();
    group.setPosition(60, 40);
    auto& circle = group.add<Circle>(10);
    circle.setFill(Color{0, 1, 0, 1});
    auto& bar = group.add<Rect>(30, 4);
    bar.setPosition(5, 0);  // reaches 20 units right of the centre
    group.setVisible(false);  // a group saved for sharing need not be on screen
    const auto file = dirs_.temporary / "share.png";
    ASSERT_TRUE(renderer_->captureObject(stage, group, file.string())) << renderer_->lastError();
    auto png = readPng(file);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 60);   // -10 .. 20 units at scale 2
    EXPECT_EQ(png->height, 40);  // -10 .. 10
    // The group's origin falls on pixel (20, 20) of the crop. Row 8 is 6 units above it, clear of
    // the bar's half height of 2; pixel (2, 2) is 9 units off both ways, about 12.7 from the
    // centre and past the radius of 10.
    EXPECT_TRUE(near(png->at(20, 8), kGreen));   // circle above the bar
    EXPECT_TRUE(near(png->at(58, 20), kWhite));
    EXPECT_TRUE(near(png->at(2, 2), kClear));  // outside the circle: transparent
}

TEST_F(RenderCapture, FailuresAreReportedAndLeaveNothingBehind) {
    Stage& stage = makeStage(100, 100, 100, 100);
    auto& rect = stage.root().add<Rect>(10, 10);
    rect.setPosition(50, 50);
    const auto missingDir = dirs_.temporary / "no-such-dir" / "x.png";
    EXPECT_FALSE(renderer_->captureArea(stage, 0, 0, 50, 50, missingDir.string()));
    EXPECT_NE(renderer_->lastError(), "");
    EXPECT_FALSE(std::filesystem::exists(missingDir.string() + ".part"));

    EXPECT_FALSE(renderer_->captureArea(stage, 0, 0, 0, 50, (dirs_.temporary / "empty.png").string()));
    EXPECT_NE(renderer_->lastError(), "");

    auto& empty = stage.root().add<Group>();
    EXPECT_FALSE(renderer_->captureObject(stage, empty, (dirs_.temporary / "nothing.png").string()));
    EXPECT_FALSE(std::filesystem::exists(dirs_.temporary / "nothing.png"));

    // An existing file stays as it was when a new write fails.
    const auto kept = dirs_.temporary / "kept.png";
    ASSERT_TRUE(renderer_->captureArea(stage, 0, 0, 10, 10, kept.string()));
    // A size with no pixels set: the write must fail without replacing the file already at that
    // path.
    PixelBuffer bad;
    bad.width = 10;
    bad.height = 10;
    EXPECT_FALSE(renderer_->writePng(bad, kept.string()));
    auto png = readPng(kept);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 10);
}

TEST_F(RenderCapture, RenderingIntoACallersCairoContext) {
    Stage& stage = makeStage(50, 50, 100, 100);
    auto& rect = stage.root().add<Rect>(10, 10);
    rect.setPosition(25, 25);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
    cairo_t* cr = cairo_create(surface);
    // The 100 pixel surface stands for 50 units, so the rect at 20 to 30 units must land on pixels
    // 40 to 60; drawn unscaled it would miss (50, 50).
    renderer_->renderStageTo(stage, cr);
    cairo_destroy(cr);
    // Cairo requires a flush before pixels are read directly. Destroying the context gave up its
    // own reference only, so the surface lives until the destroy below.
    cairo_surface_flush(surface);
    const auto* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    EXPECT_TRUE(near(pixelAt(data, stride, 50, 50), kWhite));
    EXPECT_TRUE(near(pixelAt(data, stride, 10, 10), kBlack));
    cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace tessel::testing
