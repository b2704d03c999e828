// Frames drawn over the last one (only the damage repainted) against the same frame drawn whole:
// every change below must leave the kept buffer byte for byte like a full repaint.
#include <functional>
#include <thread>

#include "display/Group.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "display/Text.h"
#include "render_fixture.h"

namespace tessel::testing {
namespace {

// A small screen: a backdrop, a faded group holding a rect and a text, a picture, a circle.
struct Scene {
    Rect* backdrop = nullptr;
    Group* faded = nullptr;
    Rect* card = nullptr;
    Text* label = nullptr;
    Image* photo = nullptr;
    Circle* dot = nullptr;
};

struct Change {
    const char* name;
    std::function<void(Scene&, const std::filesystem::path& resource)> apply;
};

class RenderDamage : public RenderTest {
protected:
    Scene build() {
        writeFlatPicture(resource("photo.png"), 24, 24, kRed);
        Stage& stage = makeStage(100, 100, 200, 200);
        Scene s;
        s.backdrop = &stage.root().add<Rect>(100, 100);
        s.backdrop->setPosition(50, 50);
        s.backdrop->setFill(Gradient{Color::grey(40), Color::grey(200), GradientDirection::Down});
        s.faded = &stage.root().add<Group>();
        s.faded->setAlpha(0.7);
        s.card = &s.faded->add<Rect>(40, 20, 4);
        s.card->setPosition(30, 30);
        s.card->setFill(Color::rgb255(20, 120, 220));
        s.card->setStroke(Color::white());
        s.card->setStrokeWidth(2);
        s.label = &s.faded->add<Text>(texts_, "12", TextStyle{.fontSize = 12});
        s.label->setPosition(30, 30);
        s.photo = &stage.root().add<Image>(dirs_, "photo.png", BaseDir::Resource, 20, 20);
        s.photo->setPosition(70, 70);
        s.dot = &stage.root().add<Circle>(6);
        s.dot->setPosition(75, 25);
        s.dot->setFill(Color::rgb255(250, 200, 0));
        return s;
    }
};

TEST_F(RenderDamage, EveryKindOfChangeRepaintsLikeAWholeFrame) {
    const Change changes[] = {
        {"moved", [](Scene& s, auto&) { s.card->setPosition(41.3, 57.8); }},
        {"turned", [](Scene& s, auto&) { s.card->setRotation(-45); }},
        {"scaled", [](Scene& s, auto&) { s.photo->setScale(1.37, 0.8); }},
        {"text changed", [](Scene& s, auto&) { s.label->setText("1234567"); }},
        {"group faded", [](Scene& s, auto&) { s.faded->setAlpha(0.25); }},
        {"group moved", [](Scene& s, auto&) { s.faded->setPosition(11, -7); }},
        {"hidden", [](Scene& s, auto&) { s.dot->setVisible(false); }},
        {"removed", [](Scene& s, auto&) { s.card->removeSelf(); }},
        {"reordered", [](Scene& s, auto&) { s.dot->toBack(), s.photo->setPosition(73, 28); }},
        {"recoloured", [](Scene& s, auto&) { s.dot->setFill(Color::rgb255(0, 255, 0)); }},
        {"masked", [](Scene& s, auto&) { s.faded->setMask(Mask{"photo.png", BaseDir::Resource, 2, 2}); }},
        {"added on top",
         [](Scene& s, auto&) {
             auto& r = s.faded->add<Rect>(10, 60);
             r.setPosition(50, 50);
             r.setFill(Color::black(0.5));
         }},
        {"picture rewritten on disk",
         [](Scene&, const std::filesystem::path& resource) {
             std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a later modification time
             writeFlatPicture(resource / "photo.png", 24, 24, kBlue);
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        Scene s = build();
        render();   // the frame kept in the buffer
        c.apply(s, dirs_.resource);
        const PixelBuffer partial = render();  // drawn over it
        EXPECT_EQ(differingPixels(partial, wholeRepaint()), 0);
    }
}

TEST_F(RenderDamage, AFrameWithoutChangesTouchesNoPixel) {
    build();
    PixelBuffer frame;
    Renderer renderer(dirs_);
    renderer.renderStage(*stage_, frame);
    // Paint a marker into the kept buffer: an unchanged frame must leave it there.
    std::memset(frame.data.data(), 0x7f, 4);
    renderer.renderStage(*stage_, frame);
    EXPECT_EQ(frame.data[0], 0x7f);
    // Told that the buffer was changed elsewhere, the renderer draws it whole again.
    renderer.forgetLastFrame();
    renderer.renderStage(*stage_, frame);
    EXPECT_NE(frame.data[0], 0x7f);
}

}  // namespace
}  // namespace tessel::testing
