// Objects cached as layers: drawn once at their turn and scale, laid on whole pixels, drawn again
// when anything inside them changes. A renderer that kept a layer must draw what a fresh one does.
#include <cstring>
#include <functional>
#include <thread>

#include "display/Group.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "display/Text.h"
#include "render_fixture.h"

namespace tessel::testing {
namespace {

// A backdrop under a turned, see-through panel cached as a layer: a stroked rect, a text and a
// picture inside it.
struct Panel {
    Group* panel = nullptr;
    Rect* face = nullptr;
    Text* label = nullptr;
    Image* photo = nullptr;
};

class RenderLayer : public RenderTest {
protected:
    Panel build() {
        writeFlatPicture(resource("photo.png"), 16, 16, kRed);
        Stage& stage = makeStage(100, 100, 200, 200);
        auto& backdrop = stage.root().add<Rect>(100, 100);
        backdrop.setPosition(50, 50);
        backdrop.setFill(Gradient{Color::grey(30), Color::grey(220), GradientDirection::Right});
        Panel p;
        p.panel = &stage.root().add<Group>();
        p.panel->setPosition(50, 50);
        p.panel->setRotation(-45);
        p.panel->setCachedAsLayer(true);
        p.face = &p.panel->add<Rect>(90, 30);
        p.face->setFill(Color::white(0.2));
        p.face->setStroke(Color::white(0.6));
        p.face->setStrokeWidth(3);
        p.label = &p.panel->add<Text>(texts_, "GO", TextStyle{.fontSize = 14});
        p.photo = &p.panel->add<Image>(dirs_, "photo.png", BaseDir::Resource, 12, 12);
        p.photo->setPosition(30, 0);
        return p;
    }
};

TEST_F(RenderLayer, AKeptLayerDrawsWhatAFreshRendererDraws) {
    const std::function<void(Panel&, const std::filesystem::path&)> changes[] = {
        [](Panel& p, auto&) { p.panel->setPosition(43.3, 61.7); },  // moved by a fraction of a pixel
        [](Panel& p, auto&) { p.panel->setAlpha(0.4); },
        [](Panel& p, auto&) { p.panel->setRotation(-30); },
        [](Panel& p, auto&) { p.panel->setScale(1.3, 1.3); },
        [](Panel& p, auto&) { p.label->setText("3"); },
        [](Panel& p, auto&) { p.face->setFill(Color::rgb255(0, 200, 0)); },
        [](Panel& p, auto&) { p.photo->setPosition(-30, 5); },
        [](Panel& p, auto&) { p.photo->setVisible(false); },
        [](Panel& p, auto&) { p.panel->add<Circle>(5).setFill(Color::rgb255(0, 0, 255)); },
        [](Panel& p, auto&) { p.panel->setCachedAsLayer(false); },
        [](Panel&, const std::filesystem::path& resource) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a later modification time
            writeFlatPicture(resource / "photo.png", 16, 16, kBlue);
        },
    };
    int i = 0;
    for (const auto& change : changes) {
        SCOPED_TRACE("change " + std::to_string(++i));
        Panel p = build();
        render();  // the layer made and kept
        render();
        change(p, dirs_.resource);
        const PixelBuffer kept = render();
        EXPECT_EQ(differingPixels(kept, wholeRepaint()), 0);
    }
}

TEST_F(RenderLayer, AMovedLayerIsTheSamePictureOnWholePixels) {
    Panel p = build();
    stage_->root().child(0).setVisible(false);  // on black, so the panel's pixels stand alone
    const PixelBuffer before = render();
    // 3.4 units at 2 pixels a unit: 6.8 pixels, laid 7 pixels further.
    p.panel->setPosition(50 + 3.4, 50 - 2.1);
    const PixelBuffer after = render();
    int compared = 0, differing = 0;
    for (int y = 10; y < 190; ++y)
        for (int x = 10; x < 180; ++x) {
            const std::uint8_t* was = before.data.data() + y * before.stride + x * 4;
            const std::uint8_t* now = after.data.data() + (y - 4) * after.stride + (x + 7) * 4;
            ++compared;
            if (std::memcmp(was, now, 4) != 0) ++differing;
        }
    EXPECT_EQ(differing, 0) << "of " << compared;
    EXPECT_NE(differingPixels(before, after), 0);
}

TEST_F(RenderLayer, AMissingPictureInsideALayerIsReportedEveryFrame) {
    Panel p = build();
    p.photo->setPosition(20, 0);
    std::filesystem::remove(resource("photo.png"));
    for (int frame = 0; frame < 3; ++frame) {
        p.panel->setX(50 + frame);  // the panel moves; its content does not change
        render();
        EXPECT_NE(renderer_->lastError().find("photo.png"), std::string::npos) << "frame " << frame;
    }
}

}  // namespace
}  // namespace tessel::testing
