// Faded groups over frames drawn over the kept last frame, against the same frames drawn whole,
// byte for byte: a scene fading, a fade nested in it, a fade inside a turned container's clip, a
// turned container inside the fade, two separate corners repainted over a steady fade, fades
// changing size, and fades that end.
#include <functional>
#include <vector>

#include "display/Group.h"
#include "display/Shapes.h"
#include "display/Text.h"
#include "render_fixture.h"

namespace tessel::testing {
namespace {

struct FadeScreen {
    Group* scene = nullptr;   // most of the screen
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
    void playSteps(FadeScreen& s, const std::vector<FadeStep>& steps) {
        render();
        for (const FadeStep& step : steps) {
            SCOPED_TRACE(step.name);
            step.apply(s);
            const PixelBuffer& kept = render();
            EXPECT_TRUE(renderer_->lastError().empty()) << renderer_->lastError();
            ASSERT_EQ(differingPixels(kept, wholeRepaint()), 0);
        }
    }
};

TEST_F(RenderFade, FadesRepaintLikeWholeFrames) {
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
    FadeScreen s = build();
    playSteps(s, steps);
}

}  // namespace
}  // namespace tessel::testing
