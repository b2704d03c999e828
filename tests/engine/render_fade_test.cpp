// Faded groups drawn offscreen in the renderer's reused memory against the same frames drawn
// whole, and drawn with Cairo's own groups, byte for byte. The steps go through a scene fading
// over a partial repaint, a fade nested in it, a fade inside a turned container's clip (left to
// Cairo's group), a turned container inside the fade, two separate corners repainted over a
// steady fade, fades of other sizes in the same memory, and fades that end.
#include <functional>
#include <utility>
#include <vector>

#include "display/Group.h"
#include "display/Shapes.h"
#include "display/Text.h"
#include "render_fixture.h"

namespace tessel::testing {
namespace {

struct FadeScreen {
    Group* scene = nullptr;   // most of the screen, so its offscreen memory comes from the pool
    Rect* backdrop = nullptr;
    Group* inner = nullptr;   // a fade nested in the scene
    Rect* innerFace = nullptr;
    Container* window = nullptr;  // a turned container inside the scene
    Container* turned = nullptr;  // a turned container beside it, holding a fade of its own
    Group* turnedFade = nullptr;
    Rect* cornerA = nullptr;  // drawn over the scene, each repainted on its own
    Rect* cornerB = nullptr;
};

struct FadeStep {
    const char* name;
    std::function<void(FadeScreen&)> apply;
};

class RenderFade : public RenderTest {
protected:
    FadeScreen build() {
        Stage& stage = makeStage(100, 160, 200, 320);
        FadeScreen s;
        s.scene = &stage.root().add<Group>();
        s.backdrop = &s.scene->add<Rect>(96, 150);
        s.backdrop->setPosition(50, 80);
        s.backdrop->setFill(Gradient{Color::rgb255(30, 60, 90), Color::rgb255(220, 200, 40), GradientDirection::Down});
        auto& label = s.scene->add<Text>(texts_, "Question 1", TextStyle{.fontSize = 11});
        label.setPosition(50, 20);
        s.inner = &s.scene->add<Group>();
        s.innerFace = &s.inner->add<Rect>(60, 30, 6);
        s.innerFace->setPosition(50, 60);
        s.innerFace->setFill(Color::rgb255(240, 240, 255, 0.8));
        s.innerFace->setStroke(Color::rgb255(20, 20, 80));
        s.innerFace->setStrokeWidth(2);
        s.window = &s.scene->add<Container>(40, 40);
        s.window->setPosition(50, 110);
        s.window->setRotation(30);
        auto& pane = s.window->add<Rect>(70, 20);
        pane.setFill(Color::rgb255(200, 40, 40));
        s.turned = &stage.root().add<Container>(30, 30);
        s.turned->setPosition(80, 140);
        s.turned->setRotation(-25);
        s.turnedFade = &s.turned->add<Group>();
        auto& chip = s.turnedFade->add<Circle>(22);
        chip.setFill(Color::rgb255(40, 200, 90));
        auto& chipText = s.turnedFade->add<Text>(texts_, "GO", TextStyle{.fontSize = 10});
        chipText.setPosition(0, 0);
        s.cornerA = &stage.root().add<Rect>(8, 8);
        s.cornerA->setPosition(10, 10);
        s.cornerA->setFill(Color::white(0.7));
        s.cornerB = &stage.root().add<Rect>(8, 8);
        s.cornerB->setPosition(88, 150);
        s.cornerB->setFill(Color::white(0.7));
        return s;
    }

    // Applies each step in turn, drawing over the kept frame; each must equal a whole repaint.
    void playSteps(FadeScreen& s, const std::vector<FadeStep>& steps, bool betweenFrames) {
        render();
        for (const FadeStep& step : steps) {
            SCOPED_TRACE(step.name);
            step.apply(s);
            const PixelBuffer& kept = render();
            EXPECT_TRUE(renderer_->lastError().empty()) << renderer_->lastError();
            if (betweenFrames) renderer_->betweenFrames(*stage_, 1000);
            Renderer whole(dirs_);
            whole.setFullRepaint(true);
            PixelBuffer reference;
            whole.renderStage(*stage_, reference);
            ASSERT_EQ(differingPixels(kept, reference), 0);
            ASSERT_EQ(differingPixels(reference, drawnWithCairoGroups()), 0);
        }
    }

    // The frame drawn whole onto a recording, which is no image to the renderer, so every group
    // goes to Cairo's own; played back onto an image it gives the pixels the pooled ones must match.
    PixelBuffer drawnWithCairoGroups() {
        PixelBuffer out;
        out.width = stage_->area().pixelWidth;
        out.height = stage_->area().pixelHeight;
        out.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, out.width);
        out.data.assign(static_cast<std::size_t>(out.stride) * static_cast<std::size_t>(out.height), 0);
        const cairo_rectangle_t extents{0, 0, static_cast<double>(out.width), static_cast<double>(out.height)};
        cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
        cairo_t* cr = cairo_create(recording);
        Renderer(dirs_).renderStageTo(*stage_, cr);
        cairo_destroy(cr);
        cairo_surface_t* image = cairo_image_surface_create_for_data(out.data.data(), CAIRO_FORMAT_ARGB32, out.width,
                                                                     out.height, out.stride);
        cr = cairo_create(image);
        cairo_set_source_surface(cr, recording, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(image);
        cairo_surface_destroy(image);
        cairo_surface_destroy(recording);
        return out;
    }
};

TEST_F(RenderFade, FadesDrawnInReusedMemoryRepaintLikeWholeFrames) {
    const std::vector<FadeStep> steps{
        {"scene starts to fade", [](FadeScreen& s) { s.scene->setAlpha(0.9); }},
        {"fades on", [](FadeScreen& s) { s.scene->setAlpha(0.7); }},
        {"a nested fade starts", [](FadeScreen& s) { s.scene->setAlpha(0.6), s.inner->setAlpha(0.5); }},
        {"the nested fade's face moves", [](FadeScreen& s) { s.innerFace->setY(64.5); }},
        {"the turned container in the fade turns", [](FadeScreen& s) { s.window->setRotation(41); }},
        {"two corners over the steady fade change", [](FadeScreen& s) { s.cornerA->setX(12), s.cornerB->setX(86); }},
        {"one corner changes", [](FadeScreen& s) { s.cornerA->setX(14.5); }},
        {"fades on after that", [](FadeScreen& s) { s.scene->setAlpha(0.5); }},
        {"a fade inside the turned container's clip", [](FadeScreen& s) { s.turnedFade->setAlpha(0.6); }},
        {"that container turns", [](FadeScreen& s) { s.turned->setRotation(-10), s.turnedFade->setAlpha(0.4); }},
        {"the scene shrinks: a fade of another size", [](FadeScreen& s) { s.backdrop->setSize(70, 90), s.scene->setAlpha(0.45); }},
        {"it grows again", [](FadeScreen& s) { s.backdrop->setSize(100, 160), s.scene->setAlpha(0.4); }},
        {"the scene's fade ends", [](FadeScreen& s) { s.scene->setAlpha(1); }},
        {"the nested fades end", [](FadeScreen& s) { s.inner->setAlpha(1), s.turnedFade->setAlpha(1); }},
        {"a small fade in the scene's place", [](FadeScreen& s) { s.backdrop->setVisible(false), s.scene->setAlpha(0.3); }},
        {"the scene moves as it fades", [](FadeScreen& s) { s.backdrop->setVisible(true), s.scene->setX(3.5), s.scene->setAlpha(0.2); }},
    };
    for (bool between : {false, true}) {
        SCOPED_TRACE(between ? "memory made ready between frames" : "memory taken back within frames");
        FadeScreen s = build();
        playSteps(s, steps, between);
    }
}

// The pooled surface lands where Cairo's own group would: a faded square's edges on its pixels.
TEST_F(RenderFade, AGroupFadedWholeLandsOnItsOwnPixels) {
    Stage& stage = makeStage(100, 160, 200, 320);
    auto& scene = stage.root().add<Group>();
    auto& square = scene.add<Rect>(60, 80);  // most of the screen, so it is drawn in pooled memory
    square.setPosition(40, 50);               // pixels 20..140 x 20..180
    square.setFill(Color::white());
    scene.setAlpha(0.5);
    render();
    EXPECT_EQ(differingPixels(frame_, drawnWithCairoGroups()), 0);
    const Rgba grey{128, 128, 128, 255};
    for (auto [x, y] : {std::pair{20, 20}, {139, 20}, {20, 179}, {139, 179}, {80, 100}}) EXPECT_TRUE(near(at(x, y), grey, 1)) << x << "," << y;
    for (auto [x, y] : {std::pair{19, 20}, {20, 19}, {140, 179}, {139, 180}}) EXPECT_TRUE(near(at(x, y), kBlack, 0)) << x << "," << y;
}

}  // namespace
}  // namespace tessel::testing
