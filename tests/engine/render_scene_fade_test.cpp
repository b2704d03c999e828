// A scene fading out and the next fading in, as the scene manager runs it, over the kept last
// frame with the work between frames done (the entering scene's picture drawn ahead), against two
// references: a fresh renderer's whole repaint, and the frame Cairo composites itself (drawn onto
// a recording and played back, so no fade is laid in one pass). Also the one-pass fade alone
// against Cairo's black paint and OVER at every alpha.
#include <cairo/cairo.h>

#include <functional>
#include <random>
#include <vector>

#include "display/Group.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "display/Text.h"
#include "render/FadeOverBlack.h"
#include "render_fixture.h"
#include "scene/SceneManager.h"

namespace tessel::testing {
namespace {

// Premultiplied pixels of every kind: opaque, translucent, clear.
std::vector<std::uint32_t> mixedPixels(int n) {
    // A fixed seed gives the same pixels on every run.
    std::mt19937 rng(7);
    std::vector<std::uint32_t> px(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // The test for 5 comes first, so pixel 35 is opaque although it is also a multiple of 7.
        const std::uint32_t a = i % 5 == 0 ? 255 : i % 7 == 0 ? 0 : rng() % 256;
        // A channel never exceeds its alpha, as premultiplied pixels require: with a = 10 it lies
        // between 0 and 10.
        auto channel = [&] { return a == 0 ? 0u : rng() % (a + 1); };
        px[static_cast<std::size_t>(i)] = a << 24 | channel() << 16 | channel() << 8 | channel();
    }
    return px;
}

TEST(FadeOverBlack, EqualsCairosBlackPaintThenOverAtEveryAlpha) {
    constexpr int kW = 7, kH = 9;  // an odd width: the pixels after the last whole block too
    std::vector<std::uint32_t> src = mixedPixels(kW * kH);
    // The surface uses the memory of src without copying it, so src must outlive it and keep its
    // size. The stride of 28 bytes is given by hand and suits 32-bit pixels.
    cairo_surface_t* picture = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(src.data()),
                                                                   CAIRO_FORMAT_ARGB32, kW, kH, kW * 4);
    // Values close to 0 and 1 and around one 8-bit step, where rounding decides the result,
    // followed by an even sweep in steps of 1/400.
    std::vector<double> alphas{0, 1e-6, 0.001, 0.5 / 255, 1.0 / 255, 0.9999, 0xff00 / 65535.0, 1};
    for (int i = 1; i < 400; ++i) alphas.push_back(i / 400.0);
    for (double alpha : alphas) {
        SCOPED_TRACE(alpha);
        cairo_surface_t* cairoWay = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
        cairo_t* cr = cairo_create(cairoWay);
        // The reference is made in two steps, an opaque black ground and then the picture over it,
        // which is what the one pass has to equal bit for bit.
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_paint_with_alpha(cr, alpha);
        cairo_destroy(cr);
        cairo_surface_flush(cairoWay);
        // Filled with a value other than black, so that a pixel the fade fails to write counts as
        // a difference.
        std::vector<std::uint32_t> onePass(static_cast<std::size_t>(kW * kH), 0x12345678);
        render::fadeOverBlack(reinterpret_cast<const std::uint8_t*>(src.data()), kW * 4,
                              reinterpret_cast<std::uint8_t*>(onePass.data()), kW * 4, kW, kH,
                              render::paintCoverage(alpha));
        const auto* want = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(cairoWay));
        int differing = 0;
        for (int p = 0; p < kW * kH; ++p) differing += want[p] != onePass[static_cast<std::size_t>(p)];
        cairo_surface_destroy(cairoWay);
        ASSERT_EQ(differing, 0);
    }
    cairo_surface_destroy(picture);
}

// A scene filling the screen: a gradient, a picture, a translucent card with a rounded stroke,
// a text, and a clear corner (the black shows through).
struct FilledScene : Scene {
    // Null until create has run; afterwards it points to a text that the view owns, through which
    // the test changes a scene in the middle of a fade.
    Text* title = nullptr;
    FilledScene(const Directories& d, FontTextMeasurer& t, Color c) : dirs(d), texts(t), tint(c) {}
    void create(const SceneEvent&) override {
        // Objects are added from back to front. The anchor at the top left lets the rectangle fill
        // the 100 x 150 stage without being positioned.
        auto& back = view().add<Rect>(100, 150);
        back.setAnchor(0, 0);
        back.setFill(Gradient{tint, Color::rgb255(230, 210, 40), GradientDirection::Down});
        auto& photo = view().add<Image>(dirs, "photo.png", BaseDir::Resource, 30, 30);
        photo.setPosition(70, 40);
        auto& card = view().add<Rect>(60, 30, 6);
        card.setPosition(45, 100);
        card.setFill(Color::rgb255(240, 240, 255, 0.7));
        card.setStroke(Color::rgb255(20, 20, 80));
        card.setStrokeWidth(2);
        title = &view().add<Text>(texts, "Question 1", TextStyle{.fontSize = 11});
        title->setPosition(40, 20);
    }
    // Held by reference, so both must outlive the scene; here they belong to the test fixture.
    const Directories& dirs;
    FontTextMeasurer& texts;
    Color tint;
};

// A change made to the scene manager at one frame of the run.
struct SceneFadeStep {
    int frame;  // applied before this frame is drawn
    std::function<void(SceneManager&)> apply;
};

// A run of the given number of frames, long enough for the last transition to end, since the test
// then expects endsOn to be current and nothing to be in transition.
struct SceneFadeCase {
    const char* name;
    std::vector<SceneFadeStep> steps;
    int frames;
    const char* endsOn;
};

class RenderSceneFade : public RenderTest {
protected:
    // The frame as Cairo composites it: the same drawing recorded, then played back onto an image.
    PixelBuffer cairoComposited() const {
        const ContentArea& area = stage_->area();
        // The recording is bounded to the screen in pixels, not in content units.
        cairo_rectangle_t extents{0, 0, static_cast<double>(area.pixelWidth), static_cast<double>(area.pixelHeight)};
        cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
        // A new renderer has no kept frame or earlier pictures to draw from, so this reference
        // does not depend on what renderer_ did before.
        Renderer fresh(dirs_);
        cairo_t* rec = cairo_create(recording);
        fresh.renderStageTo(*stage_, rec);
        cairo_destroy(rec);
        PixelBuffer out;
        out.width = area.pixelWidth;
        out.height = area.pixelHeight;
        out.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, out.width);
        // Starts out transparent, so what is seen comes from the recording alone.
        out.data.assign(static_cast<std::size_t>(out.stride) * static_cast<std::size_t>(out.height), 0);
        // Cairo draws straight into out.data, so the vector must not be resized until the surface
        // is destroyed below; that also completes the drawing before the buffer is returned.
        cairo_surface_t* image = cairo_image_surface_create_for_data(out.data.data(), CAIRO_FORMAT_ARGB32, out.width,
                                                                     out.height, out.stride);
        cairo_t* cr = cairo_create(image);
        cairo_set_source_surface(cr, recording, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(image);
        cairo_surface_destroy(recording);
        return out;
    }
};

SceneOptions fade(double ms) { return SceneOptions{.effect = SceneEffect::Fade, .timeMs = ms}; }

TEST_F(RenderSceneFade, EveryFrameOfAFadeIntoAnotherSceneEqualsTheWholeFrameAndCairosOwn) {
    // The cast holds because every scene registered below is a FilledScene. The scene must have
    // been created by then, or title would still be null: the change at frame 4 relies on B
    // existing before it is shown.
    auto title = [](SceneManager& m, const char* scene) -> Text& {
        return *static_cast<FilledScene*>(m.scene(scene))->title;
    };
    // Frames are counted from 0, after scene A has been drawn once. The later steps are placed by
    // the phase they must hit: 3 and 4 before B shows, 9 while it fades in, 14 and 28 for a new
    // fade.
    const std::vector<SceneFadeCase> cases{
        {"a whole fade", {{0, [](SceneManager& m) { m.gotoScene("B", fade(200)); }}}, 16, "B"},
        {"the entering scene changes after its picture was drawn ahead",
         {{0, [](SceneManager& m) { m.gotoScene("B", fade(200)); }},
          {4, [&](SceneManager& m) { title(m, "B").setText("Question 2"); }}},
         16, "B"},
        {"the entering scene changes as it fades in",
         {{0, [](SceneManager& m) { m.gotoScene("B", fade(200)); }},
          {9, [&](SceneManager& m) { title(m, "B").setText("Question 2"); }}},
         16, "B"},
        {"cancelled before the entering scene shows: back to the first",
         {{0, [](SceneManager& m) { m.gotoScene("B", fade(200)); }}, {3, [](SceneManager& m) { m.gotoScene("A"); }}},
         10, "A"},
        {"interrupted as it fades in, by a third scene",
         {{0, [](SceneManager& m) { m.gotoScene("B", fade(200)); }},
          {9, [](SceneManager& m) { m.gotoScene("C", fade(200)); }}},
         24, "C"},
        {"a second fade into a scene whose picture an earlier one drew",
         {{0, [](SceneManager& m) { m.gotoScene("B", fade(200)); }}, {14, [](SceneManager& m) { m.gotoScene("A", fade(200)); }},
          {28, [](SceneManager& m) { m.gotoScene("B", fade(200)); }}},
         44, "B"},
    };
    // The alpha of 200 lets the gradient behind the photo show through, so the order of blending
    // matters in the fade.
    writeFlatPicture(resource("photo.png"), 30, 30, Rgba{200, 40, 40, 200});
    for (const SceneFadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own stage and manager, so no transition carries over from the one
        // before.
        Stage& stage = makeStage(100, 150, 200, 300);
        SceneManager scenes(runtime_, stage);
        const std::vector<std::pair<const char*, Color>> tints{
            {"A", Color::rgb255(30, 60, 90)}, {"B", Color::rgb255(90, 20, 60)}, {"C", Color::rgb255(10, 90, 40)}};
        // The tint is copied into the factory, which may run after this loop has ended.
        for (const auto& [name, tint] : tints)
            scenes.registerScene(name, [this, tint] { return std::make_unique<FilledScene>(dirs_, texts_, tint); });
        // Without options there is no fade. Scene A is drawn and the work after its frame done, so
        // that frame 0 already has a last frame to build on.
        scenes.gotoScene("A");
        runtime_.step();
        render();
        renderer_->betweenFrames(stage, 1000);
        for (int frame = 0; frame < c.frames; ++frame) {
            SCOPED_TRACE(frame);
            // Steps go before the advance, so a transition started here is already moving in the
            // frame drawn next.
            for (const SceneFadeStep& step : c.steps)
                if (step.frame == frame) step.apply(scenes);
            runtime_.advance(Runtime::kFrameMs);
            render();
            ASSERT_EQ(renderer_->lastError(), "");
            // Both references are made from the same state of the stage, before time moves on. The
            // ASSERT stops at the first wrong frame, whose number and case the traces give.
            ASSERT_EQ(differingPixels(frame_, wholeRepaint()), 0);
            ASSERT_EQ(differingPixels(frame_, cairoComposited()), 0);
            // Comes after the comparisons, as it prepares for the next frame, which has to be just
            // as exact when it uses a picture drawn ahead.
            renderer_->betweenFrames(stage, 1000);
        }
        EXPECT_EQ(scenes.currentSceneName(), c.endsOn);
        EXPECT_FALSE(scenes.isTransitioning());
    }
}

}  // namespace
}  // namespace tessel::testing
