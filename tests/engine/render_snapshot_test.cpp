// Frames that start from the kept pixels of the unchanged start of the drawing order (a scene
// under an overlay while the overlay animates) against the same frames drawn whole. Each step
// below is applied in turn to one screen, so the snapshot is taken, extended, used, dropped when
// what it holds changes, and taken again; every frame must equal a whole repaint byte for byte.
// Also a group fading as a whole, which reuses what it drew while its content stays the same.
#include <functional>
#include <utility>
#include <vector>

#include "display/Group.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "display/Text.h"
#include "render_fixture.h"

namespace tessel::testing {
namespace {

// A scene (backdrop, a turned badge, a label, a faded card) under an overlay group: a dark cover,
// a turned door cached as a layer and a panel drawn directly.
struct Screen {
    Rect* backdrop = nullptr;
    Rect* badge = nullptr;
    Text* label = nullptr;
    Group* card = nullptr;
    Group* overlay = nullptr;
    Rect* cover = nullptr;
    Rect* door = nullptr;
    Rect* panel = nullptr;
};

struct Step {
    const char* name;
    std::function<void(Screen&)> apply;
};

class RenderSnapshot : public RenderTest {
protected:
    Screen build() {
        Stage& stage = makeStage(100, 160, 200, 320);
        Screen s;
        s.backdrop = &stage.root().add<Rect>(100, 160);
        s.backdrop->setPosition(50, 80);
        s.backdrop->setFill(Gradient{Color::grey(40), Color::grey(200), GradientDirection::Down});
        s.badge = &stage.root().add<Rect>(30, 12);
        s.badge->setPosition(30, 40);
        s.badge->setRotation(20);
        s.badge->setFill(Color::rgb255(200, 40, 40));
        s.label = &stage.root().add<Text>(texts_, "Play", TextStyle{.fontSize = 12});
        s.label->setPosition(60, 100);
        s.card = &stage.root().add<Group>();
        s.card->setAlpha(0.6);
        auto& face = s.card->add<Rect>(40, 30, 5);
        face.setPosition(50, 130);
        face.setFill(Color::rgb255(20, 120, 220));
        s.overlay = &stage.root().add<Group>();
        s.cover = &s.overlay->add<Rect>(100, 160);
        s.cover->setPosition(50, 80);
        s.cover->setFill(Color::black(0.8));
        s.cover->setVisible(false);
        s.door = &s.overlay->add<Rect>(160, 60);
        s.door->setFill(Gradient{Color::white(0.3), Color::white(0.1), GradientDirection::Right});
        s.door->setStroke(Color::white(0.5));
        s.door->setStrokeWidth(3);
        s.door->setRotation(-45);
        s.door->setPosition(50, -90);
        s.door->setCachedAsLayer(true);
        s.panel = &s.overlay->add<Rect>(90, 70);
        s.panel->setPosition(50, 200);
        s.panel->setFill(Color::rgb255(240, 220, 60, 0.9));
        return s;
    }

    // Applies each step in turn, drawing over the kept frame; each must equal a whole repaint.
    void playSteps(Screen& s, const std::vector<Step>& steps) {
        render();
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.apply(s);
            const PixelBuffer& kept = render();
            EXPECT_TRUE(renderer_->lastError().empty()) << renderer_->lastError();
            if (afterFrame_) afterFrame_();
            ASSERT_EQ(differingPixels(kept, wholeRepaint()), 0);
        }
    }

    std::function<void()> afterFrame_;  // the loop's work between frames, when a test wants it
};

TEST_F(RenderSnapshot, FramesStartedFromTheUnchangedStartRepaintLikeWholeFrames) {
    Screen screen = build();
    playSteps(screen, {
        {"cover shown", [](Screen& s) { s.cover->setVisible(true); }},
        {"door slides in", [](Screen& s) { s.door->setY(10.4); }},
        {"door and panel slide", [](Screen& s) { s.door->setY(40.7), s.panel->setY(120.2); }},
        {"door slides on", [](Screen& s) { s.door->setY(66.1); }},
        {"small move only", [](Screen& s) { s.panel->setX(51); }},
        {"the scene under it changes", [](Screen& s) { s.label->setText("Played"), s.door->setY(70.3); }},
        {"door slides after that", [](Screen& s) { s.door->setY(30.8); }},
        {"the turned badge under it moves", [](Screen& s) { s.badge->setX(33.5), s.door->setY(50.2); }},
        {"overlay fades: cover and door drawn together", [](Screen& s) { s.overlay->setAlpha(0.7), s.door->setY(20); }},
        {"door slides in the faded overlay", [](Screen& s) { s.door->setY(80.6); }},
        {"overlay whole again", [](Screen& s) { s.overlay->setAlpha(1), s.door->setY(60); }},
        {"door and panel gone", [](Screen& s) { s.door->removeSelf(), s.panel->removeSelf(); }},
        {"cover hidden", [](Screen& s) { s.cover->setVisible(false); }},
        {"scene changes after", [](Screen& s) { s.card->setX(-20); }},
    });
}

// A scene fading as a whole reuses what its group drew last frame while nothing in it changes.
TEST_F(RenderSnapshot, AFadingGroupRepaintsLikeAWholeFrameWhetherItsContentChangesOrNot) {
    Screen s = build();
    s.cover->setVisible(true);
    s.door->setY(40);
    Group& scene = *s.overlay;
    playSteps(s, {
        {"fades", [&](Screen&) { scene.setAlpha(0.8); }},
        {"fades on", [&](Screen&) { scene.setAlpha(0.6); }},
        {"fades, a child moved", [&](Screen&) { scene.setAlpha(0.5), s.panel->setY(110.5); }},
        {"fades, moved as a whole", [&](Screen&) { scene.setAlpha(0.4), scene.setPosition(3.5, 2); }},
        {"fades, moved by a fraction of a pixel", [&](Screen&) { scene.setAlpha(0.35), scene.setPosition(3.8, 2.3); }},
        {"fades, turned door moved", [&](Screen&) { scene.setAlpha(0.3), s.door->setY(44.25); }},
        {"only a corner under it changes", [&](Screen&) { s.badge->setX(20); }},
        {"fades on after that", [&](Screen&) { scene.setAlpha(0.2); }},
        {"shown whole", [&](Screen&) { scene.setAlpha(1); }},
    });
}

// An overlay shown over a scene that was the whole last frame: the snapshot is that frame.
TEST_F(RenderSnapshot, AnOverlayShownOverTheLastFrameRepaintsLikeAWholeFrame) {
    Screen screen = build();
    screen.overlay->setVisible(false);
    screen.cover->setVisible(true);
    playSteps(screen, {
        {"overlay shown", [](Screen& s) { s.overlay->setVisible(true); }},
        {"door slides", [](Screen& s) { s.door->setY(30.4); }},
        {"door and panel slide", [](Screen& s) { s.door->setY(50.7), s.panel->setY(110.2); }},
        {"overlay hidden", [](Screen& s) { s.overlay->setVisible(false); }},
        {"the scene changes while hidden", [](Screen& s) { s.label->setText("Played"); }},
        {"shown again over the changed scene", [](Screen& s) { s.overlay->setVisible(true), s.door->setY(20); }},
        {"a leaf added under the overlay, then it slides", [](Screen& s) {
             auto& mark = s.card->add<Rect>(10, 10);
             mark.setPosition(20, 20);
             mark.setFill(Color::rgb255(10, 200, 10));
             s.door->setY(60.3);
         }},
    });
}

// A busy cover over the whole screen, laid over the overlay while what lies under it changes in
// the same frame (the snapshot under it is the frame on screen with only that drawn again), and
// taken away after more changed under it (the snapshot brought up to date with only that).
TEST_F(RenderSnapshot, ACoverComingAndGoingWhileThingsUnderItChangeRepaintsLikeAWholeFrame) {
    Screen screen = build();
    screen.cover->setVisible(true);
    screen.door->setY(40);
    screen.panel->setY(120);
    screen.badge->setVisible(false);  // turned: a change that meets it makes the frame whole
    auto cover = [&](double alpha) {
        auto& busy = stage_->root().add<Group>();
        auto& dim = busy.add<Rect>(100, 160);
        dim.setPosition(50, 80);
        dim.setFill(Color::black(alpha));
        auto& caption = busy.add<Text>(texts_, "Searching", TextStyle{.fontSize = 10});
        caption.setPosition(50, 110);
        busy.setVisible(false);
        return std::pair{&busy, &caption};
    };
    auto [busy, caption] = cover(0.7);
    auto [second, secondCaption] = cover(0.4);
    Rect* mark = nullptr;
    playSteps(screen, {
        {"cover up, the panel under it removed", [&](Screen& s) { busy->setVisible(true), s.panel->removeSelf(); }},
        {"its caption changes", [&](Screen&) { caption->setText("Still searching"); }},
        {"the label under it changes", [&](Screen& s) { s.label->setText("Played"); }},
        {"the door under it slides", [&](Screen& s) { s.door->setY(55.5); }},
        {"cover goes, a leaf added under it", [&](Screen& s) {
             busy->setVisible(false);
             mark = &s.overlay->add<Rect>(20, 10);
             mark->setPosition(30, 140);
             mark->setFill(Color::rgb255(10, 200, 10));
         }},
        {"door slides after it", [&](Screen& s) { s.door->setY(30.2); }},
        {"cover up while the leaf under it moves", [&](Screen&) { busy->setVisible(true), mark->setY(120.5); }},
        {"a second cover over it while the label changes", [&](Screen& s) {
             second->setVisible(true), s.label->setText("Play");
         }},
        {"the first goes under the second", [&](Screen&) { busy->setVisible(false); }},
        {"the second goes, the leaf under it removed", [&](Screen&) { second->setVisible(false), mark->removeSelf(); }},
        {"cover up while the turned badge shows", [&](Screen& s) { busy->setVisible(true), s.badge->setVisible(true); }},
        {"cover goes while the overlay's cover goes", [&](Screen& s) { busy->setVisible(false), s.cover->setVisible(false); }},
        {"second cover up over the scene alone", [&](Screen& s) {
             s.overlay->setVisible(false), second->setVisible(true), secondCaption->setText("Wait");
         }},
        {"it goes, the card under it moved", [&](Screen& s) { second->setVisible(false), s.card->setX(10); }},
    });
}

// A scene at the start of the drawing order that starts to fade: its picture is the frame on
// screen while nothing else was drawn over it and black is under it.
TEST_F(RenderSnapshot, AGroupStartingToFadeFromTheScreenRepaintsLikeAWholeFrame) {
    Stage& stage = makeStage(100, 160, 200, 320);
    auto& scene = stage.root().add<Group>();
    auto& backdrop = scene.add<Rect>(80, 120);
    backdrop.setPosition(50, 80);
    backdrop.setFill(Gradient{Color::rgb255(200, 60, 20, 0.5), Color::grey(200), GradientDirection::Down});
    auto& label = scene.add<Text>(texts_, "GO", TextStyle{.fontSize = 14});
    label.setPosition(50, 60);
    auto& door = scene.add<Rect>(60, 20);
    door.setPosition(50, 100);
    door.setRotation(-45);
    door.setFill(Color::white(0.4));
    door.setCachedAsLayer(true);
    auto& clipped = stage.root().add<Container>(60, 40);
    clipped.setPosition(50, 130);
    auto& inside = clipped.add<Rect>(80, 30);
    inside.setFill(Color::rgb255(20, 120, 220, 0.7));
    clipped.setVisible(false);
    Group* under = nullptr;
    Rect* over = nullptr;
    Screen unused;
    playSteps(unused, {
        {"scene starts to fade", [&](Screen&) { scene.setAlpha(0.9); }},
        {"fades on", [&](Screen&) { scene.setAlpha(0.7); }},
        {"something appears under it", [&](Screen&) {
             under = &stage.root().add<Group>();
             under->toBack();
             auto& lit = under->add<Rect>(100, 160);
             lit.setPosition(50, 80);
             lit.setFill(Color::rgb255(250, 250, 0));
             scene.setAlpha(0.6);
         }},
        {"gone again, whole again", [&](Screen&) { under->removeSelf(), scene.setAlpha(1); }},
        {"starts to fade after that", [&](Screen&) { scene.setAlpha(0.8); }},
        {"whole again and changed, a panel over it", [&](Screen&) {
             scene.setAlpha(1);
             label.setText("1");
             over = &stage.root().add<Rect>(30, 30);
             over->setPosition(50, 80);
             over->setFill(Color::rgb255(0, 0, 250, 0.8));
         }},
        {"fades under the panel", [&](Screen&) { scene.setAlpha(0.5); }},
        {"panel gone, whole, changed", [&](Screen&) { over->removeSelf(), scene.setAlpha(1), label.setText("3"); }},
        {"fades as it changes", [&](Screen&) { scene.setAlpha(0.9), label.setText("2"); }},
        {"scene hidden, a clipping container shown", [&](Screen&) { scene.setVisible(false), clipped.setVisible(true); }},
        {"the container starts to fade", [&](Screen&) { clipped.setAlpha(0.6); }},
        {"and fades on", [&](Screen&) { clipped.setAlpha(0.3); }},
    });
}

// A turned door far wider than the screen, as a layer that keeps only the columns on screen: it
// serves while the door slides up and down and is made again when the door moves sideways.
TEST_F(RenderSnapshot, ALayerWiderThanTheScreenRepaintsLikeAWholeFrameWhereverItMoves) {
    Screen s = build();
    auto& door = s.overlay->add<Group>();
    auto& face = door.add<Rect>(400, 50);
    face.setFill(Gradient{Color::rgb255(250, 120, 20, 0.8), Color::white(0.2), GradientDirection::Right});
    face.setStroke(Color::white(0.6));
    face.setStrokeWidth(2);
    auto& sign = door.add<Text>(texts_, "Wickora", TextStyle{.fontSize = 12});
    sign.setPosition(-30, 0);
    door.setRotation(-45);
    door.setPosition(50, -60);
    door.setCachedAsLayer(true);
    playSteps(s, {
        {"slides down", [&](Screen&) { door.setY(20.4); }},
        {"slides on", [&](Screen&) { door.setY(75.8); }},
        {"moves sideways by a fraction", [&](Screen&) { door.setX(50.3); }},
        {"moves sideways", [&](Screen&) { door.setX(62); }},
        {"slides back up", [&](Screen&) { door.setY(10); }},
        {"moves back", [&](Screen&) { door.setX(50); }},
        {"its text changes", [&](Screen&) { sign.setText("GO"); }},
        {"moved off the screen's side", [&](Screen&) { door.setX(400); }},
        {"back on it", [&](Screen&) { door.setX(-20), door.setY(90); }},
    });
}

// Layers and the snapshot made in memory that earlier ones left behind: first taken straight back
// (cleared in the frame), then made ready between frames as the window's loop does.
TEST_F(RenderSnapshot, SurfacesMadeInReusedMemoryRepaintLikeAWholeFrame) {
    Screen s = build();
    bool between = false;
    afterFrame_ = [&] {
        if (between) renderer_->betweenFrames(*stage_, 1000);
    };
    const std::vector<Step> turns{
        {"door turns", [&](Screen&) { s.door->setRotation(-40); }},
        {"door turns on", [&](Screen&) { s.door->setRotation(-35); }},
        {"door turns back", [&](Screen&) { s.door->setRotation(-45); }},
        {"the scene under it changes", [&](Screen&) { s.badge->setRotation(s.badge->rotation() + 10); }},
        {"door slides on", [&](Screen&) { s.door->setY(s.door->y() + 30); }},
    };
    std::vector<Step> steps{
        {"cover shown", [&](Screen&) { s.cover->setVisible(true); }},
        {"door slides in", [&](Screen&) { s.door->setY(40); }},
    };
    steps.insert(steps.end(), turns.begin(), turns.end());
    steps.push_back({"from here the loop prepares between frames", [&](Screen&) { between = true; }});
    steps.insert(steps.end(), turns.begin(), turns.end());
    steps.push_back({"overlay hidden", [&](Screen&) { s.overlay->setVisible(false); }});
    steps.push_back({"overlay shown again", [&](Screen&) { s.overlay->setVisible(true), s.door->setY(120); }});
    playSteps(s, steps);
}

// Layers drawn between frames while hidden (DisplayObject::setLayerDrawnAhead): the door and its
// twin (one picture for both) before the overlay is shown, a card before it shows, and all of
// them changed or dismissed before they show.
TEST_F(RenderSnapshot, LayersDrawnAheadWhileHiddenRepaintLikeAWholeFrame) {
    writeFlatPicture(resource("face.png"), 8, 8, kRed);
    Screen s = build();
    auto& card = s.overlay->add<Group>();
    auto& face = card.add<Rect>(60, 24, 4);
    face.setFill(Color::rgb255(30, 160, 90));
    card.add<Image>(dirs_, "face.png", BaseDir::Resource, 12, 12).setPosition(-20, 0);
    auto& name = card.add<Text>(texts_, "me", TextStyle{.fontSize = 10});
    card.setPosition(50.3, 110.6);  // laid on whole pixels, ahead as in the frame
    card.setVisible(false);
    card.setCachedAsLayer(true);
    card.setLayerDrawnAhead(true);
    s.door->setLayerDrawnAhead(true);
    // A twin of the door: the same picture under the same key, laid elsewhere.
    auto& twin = s.overlay->add<Rect>(160, 60);
    const Gradient doorFill{Color::white(0.3), Color::white(0.1), GradientDirection::Right};
    twin.setFill(doorFill);
    twin.setStroke(Color::white(0.5));
    twin.setStrokeWidth(3);
    twin.setRotation(-45);
    twin.setPosition(50, 250);
    twin.setCachedAsLayer(true);
    twin.setLayerDrawnAhead(true);
    s.overlay->setVisible(false);
    afterFrame_ = [&] { renderer_->betweenFrames(*stage_, 1000); };
    playSteps(s, {
        {"the overlay shown, its door drawn ahead sliding in",
         [&](Screen&) { s.overlay->setVisible(true), s.cover->setVisible(true), s.door->setY(20.5); }},
        {"the card drawn ahead changed before it shows", [&](Screen&) { name.setText("someone"), s.door->setY(40); }},
        {"the card shown", [&](Screen&) { card.setVisible(true); }},
        {"hidden, changed and shown in one frame", [&](Screen&) { card.setVisible(false), name.setText("me"), card.setVisible(true); }},
        {"hidden again", [&](Screen&) { card.setVisible(false); }},
        {"the overlay dismissed before the card shows", [&](Screen&) { s.overlay->setVisible(false); }},
        {"the card shown under the hidden overlay", [&](Screen&) { card.setVisible(true); }},
        {"the overlay shown again", [&](Screen&) { s.overlay->setVisible(true); }},
        {"the twin changed, the door kept", [&](Screen&) { twin.setFill(Color::rgb255(200, 60, 60, 0.5)), twin.setY(200); }},
        {"the door slides while the twin differs", [&](Screen&) { s.door->setY(50); }},
        {"the twin made like the door again", [&](Screen&) { twin.setFill(doorFill), s.door->setY(45); }},
        {"the card resized while hidden", [&](Screen&) { card.setVisible(false), face.setSize(80, 30); }},
        {"and shown at its new size", [&](Screen&) { card.setVisible(true); }},
        {"the door turned while the overlay is hidden",
         [&](Screen&) { s.overlay->setVisible(false), s.door->setRotation(-40); }},
        {"the overlay shown with it", [&](Screen&) { s.overlay->setVisible(true), s.door->setY(60); }},
        {"no longer drawn ahead, hidden and shown",
         [&](Screen&) { card.setLayerDrawnAhead(false), card.setVisible(false), name.setText("gone"); }},
        {"shown", [&](Screen&) { card.setVisible(true); }},
    });
}

}  // namespace
}  // namespace tessel::testing
