// The push button's touch phases and looks, and the strip, box and text widgets built on it.
#include <gtest/gtest.h>

#include "uikit_fixture.h"
#include "utilities/InformationText.h"
#include "utilities/TransparentButton.h"
#include "utilities/newButton.h"

namespace wickora::test {
namespace {

using tessel::TouchPhase;

// Widgets are created on the current scene's view, driven with touches at content coordinates, and
// then judged by their visible parts and the callbacks they made. The push button gets a table of
// touch sequences, where each step states which face must show and the totals are compared at the
// end. The strip, box and text widgets are checked by geometry, fill and stroke, and the fades by
// moving the harness clock. Each test starts its own app, so nothing carries over between them.
constexpr double kX = 160, kY = 200;  // the button's centre
constexpr double kOutside = 300;      // a y well below the 32-high button

struct Step {
    TouchPhase phase;
    double y;
    bool overShown;  // the pressed face after the step
};

// The three counts are totals for the whole sequence. A drag is counted for each move, whether the
// finger is on the button or off it.
struct PhaseCase {
    const char* name;
    std::vector<Step> steps;
    int presses, drags, releases;
};

class ButtonPhases : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(ButtonPhases, LooksAndCallbacksFollowTheFinger) {
    UiFixture f;
    int presses = 0, drags = 0, releases = 0;
    std::string releasedId;
    NewButtonOptions o;
    o.id = "play";
    o.label = "Play";
    // The comma expression counts the call and then returns true, which tells the button that the
    // event was handled.
    o.onPress = [&](const ButtonEvent& e) { EXPECT_EQ(e.phase, "press"); return ++presses, true; };
    o.onDrag = [&](const ButtonEvent&) { return ++drags, true; };
    o.onRelease = [&](const ButtonEvent& e) {
        EXPECT_EQ(e.phase, "release");
        releasedId = e.target->id;
        return ++releases, true;
    };
    auto& button = f.app().newButton.create(f.screen(), o);
    button.setPosition(kX, kY);

    for (const auto& step : GetParam().steps) {
        f.touch(step.phase, kX, step.y);
        EXPECT_EQ(button.overRect().isVisible(), step.overShown) << "after a step to y " << step.y;
        // Exactly one of the two faces may be visible after each step, so the normal one must be
        // hidden whenever the pressed one shows.
        EXPECT_NE(button.rect().isVisible(), step.overShown);
    }
    EXPECT_EQ(presses, GetParam().presses);
    EXPECT_EQ(drags, GetParam().drags);
    EXPECT_EQ(releases, GetParam().releases);
    // Without a release the id was never recorded, so it is compared only for sequences that
    // expect one.
    if (releases) {
        EXPECT_EQ(releasedId, "play");
    }
}

// The button covers y 184 to 216, so 300 is outside and kY + 5 = 205 is inside. In drag_out_and_in
// both moves count as drags, the pressed face returns at 205, and lifting there is a release.
// Lifting outside, or a cancelled touch, restores the normal face without calling onRelease. The
// lambda at the end names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Touches, ButtonPhases,
    ::testing::Values(
        PhaseCase{"press_release_inside", {{TouchPhase::Began, kY, true}, {TouchPhase::Ended, kY, false}}, 1, 0, 1},
        PhaseCase{"release_outside",
                  {{TouchPhase::Began, kY, true}, {TouchPhase::Moved, kOutside, false}, {TouchPhase::Ended, kOutside, false}},
                  1, 1, 0},
        PhaseCase{"drag_out_and_in",
                  {{TouchPhase::Began, kY, true},
                   {TouchPhase::Moved, kOutside, false},
                   {TouchPhase::Moved, kY + 5, true},
                   {TouchPhase::Ended, kY + 5, false}},
                  1, 2, 1},
        PhaseCase{"cancelled_inside", {{TouchPhase::Began, kY, true}, {TouchPhase::Cancelled, kY, false}}, 1, 0, 0}),
    [](const ::testing::TestParamInfo<PhaseCase>& p) { return std::string(p.param.name); });

TEST(NewButton, OnEventTakesEveryPhaseInsteadOfTheOthers) {
    UiFixture f;
    std::vector<std::string> phases;
    bool otherCalled = false;
    NewButtonOptions o;
    // The phase is recorded as text, and a move arrives here as "moved". push_back returns
    // nothing, so the comma supplies the true result.
    o.onEvent = [&](const ButtonEvent& e) { return phases.push_back(e.phase), true; };
    // Must stay uncalled: once onEvent is set, the release goes there and not here.
    o.onRelease = [&](const ButtonEvent&) { return otherCalled = true; };
    f.app().newButton.create(f.screen(), o).setPosition(kX, kY);
    f.touch(TouchPhase::Began, kX, kY);
    f.touch(TouchPhase::Moved, kX + 3, kY);
    f.touch(TouchPhase::Ended, kX + 3, kY);
    EXPECT_EQ(phases, (std::vector<std::string>{"press", "moved", "release"}));
    EXPECT_FALSE(otherCalled);
}

TEST(NewButton, DefaultsAndSetters) {
    UiFixture f;
    auto& b = f.app().newButton.create(f.screen(), {.label = "Go"});
    EXPECT_EQ(b.id, "button");
    EXPECT_DOUBLE_EQ(b.rect().width(), 0.9 * f.app()._W);
    EXPECT_DOUBLE_EQ(b.rect().height(), 32);
    EXPECT_EQ(b.text().style().font, f.app().FONT1);
    EXPECT_DOUBLE_EQ(b.text().style().fontSize, 18);
    // Gives null if the face has a flat colour, hence the assertion before it is read.
    const auto* face = std::get_if<tessel::Gradient>(&b.rect().fill());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->from, tessel::Color::rgb255(237, 57, 24));  // at the bottom, running up
    EXPECT_EQ(face->direction, tessel::GradientDirection::Up);
    b.setText("Again");
    // A flat colour replaces the gradient altogether. Reading the fill as a Color further down
    // would throw if a gradient were still there.
    b.setRectColor(tessel::Color::black());
    EXPECT_EQ(b.text().text(), "Again");
    EXPECT_EQ(std::get<tessel::Color>(b.rect().fill()), tessel::Color::black());
}

TEST(TransparentButton, StripHasLinesAboveAndBelowAndBoxHasAStroke) {
    UiFixture f;
    auto& strip = f.screen().add<TransparentButton>(f.app(), TransparentButtonOptions{.height = 50, .borderWidth = 2});
    ASSERT_NE(strip.upperLine(), nullptr);
    // The line sits just outside the strip: half the height, 25, plus half of the 2-wide line, 1,
    // gives 26 from the centre, negative above and positive below.
    EXPECT_DOUBLE_EQ(strip.upperLine()->y(), -26);
    EXPECT_DOUBLE_EQ(strip.bottomLine()->y(), 26);
    EXPECT_EQ(std::get<tessel::Gradient>(strip.bottomLine()->fill()).direction, tessel::GradientDirection::Down);
    EXPECT_TRUE(isNone(strip.rect().stroke()));

    // With isButton the border is the rectangle's own stroke and no separate lines exist, so
    // setBorderColor must show up on the stroke.
    auto& box = f.screen().add<TransparentButton>(f.app(), TransparentButtonOptions{.isButton = true});
    EXPECT_EQ(box.upperLine(), nullptr);
    box.setBorderColor(tessel::Color::white(0.9));
    EXPECT_EQ(std::get<tessel::Color>(box.rect().stroke()), tessel::Color::white(0.9));
}

TEST(InformationText, MessageAloneIsCentredAndHeadingStandsClearAbove) {
    UiFixture f;
    // An empty part still asks for a message, with the default text, while a part left out gives a
    // null pointer.
    auto& only = f.screen().add<InformationText>(f.app(), InformationTextOptions{.message = InformationTextPart{}});
    ASSERT_NE(only.message(), nullptr);
    EXPECT_EQ(only.heading(), nullptr);
    EXPECT_EQ(only.message()->text(), "You have no friends.");
    EXPECT_DOUBLE_EQ(only.message()->y(), f.app()._h);

    auto& both = f.screen().add<InformationText>(
        f.app(), InformationTextOptions{.heading = InformationTextPart{.text = "Oops"}, .message = InformationTextPart{}});
    // The bounds are compared because they include the height of the text. y grows downwards, so
    // the heading's bottom edge may touch the message's top edge but not pass it.
    const auto heading = both.heading()->contentBounds(), message = both.message()->contentBounds();
    EXPECT_LE(heading.yMax, message.yMin);
    EXPECT_EQ(both.heading()->style().font, f.app().FONT2);
}

TEST(InformationText, ShowFadesInAndHideStopsARunningShow) {
    UiFixture f;
    auto& info = f.screen().add<InformationText>(f.app(), InformationTextOptions{.message = InformationTextPart{}});
    EXPECT_DOUBLE_EQ(info.alpha(), 0);
    info.show();
    // The text starts fully transparent, and the default fade has to be complete within these 300
    // ms.
    f.h.advance(300);
    EXPECT_DOUBLE_EQ(info.alpha(), 1);
    info.hide(100);
    f.h.advance(50);
    // The 100 ms fade out is only 50 ms old here. If it were left running beside the new fade, the
    // two would fight over the same alpha.
    info.show(1000);  // replaces the fade out half way
    f.h.advance(1100);
    EXPECT_DOUBLE_EQ(info.alpha(), 1);
}

}  // namespace
}  // namespace wickora::test
