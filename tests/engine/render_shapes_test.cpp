// Shapes, paints, groups, transforms and clipping, checked at known pixels.
#include "display/Group.h"
#include "display/Shapes.h"
#include "render_fixture.h"

namespace tessel::testing {
namespace {

// Each test builds a stage from a content size in units and a frame size in pixels, adds objects
// to its root, renders, and compares single pixels with the expected colours. The objects stay on
// the stage between renders, so a test can change a property and draw again, but `at()` shows the
// change only after another `render()`. Expected positions follow from the content-to-pixel scale,
// y running downwards, and a rect being centred on its position unless an anchor is set. Rects
// without a fill of their own are expected to draw white on a black frame.
class RenderShapes : public RenderTest {};

// The two pixels sit at opposite ends of the gradient's axis, so a reversed direction fails both
// checks.
struct GradientCase {
    GradientDirection direction;
    int fromX, fromY;  // a pixel next to the edge that shows `from`
    int toX, toY;      // a pixel next to the edge that shows `to`
};

TEST_F(RenderShapes, GradientsRunFromTheirFirstEdgeToTheOpposite) {
    const GradientCase cases[] = {
        {GradientDirection::Up, 50, 98, 50, 1},
        {GradientDirection::Down, 50, 1, 50, 98},
        {GradientDirection::Right, 1, 50, 98, 50},
        {GradientDirection::Left, 98, 50, 1, 50},
    };
    Stage& stage = makeStage(100, 100, 100, 100);
    auto& rect = stage.root().add<Rect>(100, 100);
    rect.setPosition(50, 50);
    for (const auto& c : cases) {
        rect.setFill(Gradient{Color{1, 0, 0, 1}, Color{0, 0, 1, 1}, c.direction});
        render();
        SCOPED_TRACE(static_cast<int>(c.direction));
        // The tolerance is needed because the pixel is not on the edge itself: the centre of pixel
        // 1 is 1.5% along the 100 px gradient, which shifts red and blue by about 4 of 255.
        EXPECT_TRUE(near(at(c.fromX, c.fromY), kRed, 8));
        EXPECT_TRUE(near(at(c.toX, c.toY), kBlue, 8));
        EXPECT_TRUE(near(at(50, 50), Rgba{128, 0, 128, 255}, 8));  // halfway at the middle
    }
}

TEST_F(RenderShapes, StrokeIsCentredOnTheEdgeAndFillStaysInside) {
    Stage& stage = makeStage(100, 100, 200, 200);  // scale 2
    auto& rect = stage.root().add<Rect>(60, 60);
    rect.setPosition(50, 50);
    // Clears the fill a new rect would otherwise draw in white, so the centre can be checked for
    // black.
    rect.setFill(std::monostate{});
    rect.setStroke(Color{0, 1, 0, 1});
    rect.setStrokeWidth(4);
    render();
    // The left edge is at x = 20 units = 40 px; the stroke covers 36..44 px.
    EXPECT_TRUE(near(at(37, 100), kGreen));
    EXPECT_TRUE(near(at(43, 100), kGreen));
    EXPECT_TRUE(near(at(33, 100), kBlack));
    EXPECT_TRUE(near(at(47, 100), kBlack));
    EXPECT_TRUE(near(at(100, 100), kBlack));  // no fill

    rect.setFill(Color{1, 1, 1, 1});
    render();
    EXPECT_TRUE(near(at(100, 100), kWhite));
    // With the fill reaching from 40 px inwards, x = 43 is covered by both paints, so green here
    // proves the order.
    EXPECT_TRUE(near(at(43, 100), kGreen));  // stroke drawn over the fill
}

TEST_F(RenderShapes, GroupAlphaAppliesToTheGroupAsAWhole) {
    Stage& stage = makeStage(100, 100, 100, 100);
    auto& group = stage.root().add<Group>();
    auto& a = group.add<Rect>(60, 60);
    a.setPosition(40, 50);
    auto& b = group.add<Rect>(60, 60);
    b.setPosition(60, 50);
    group.setAlpha(0.5);
    render();
    // Overlap and single cover alike: white at half strength over black, not 75%.
    EXPECT_TRUE(near(at(50, 50), Rgba{128, 128, 128, 255}, 4));
    EXPECT_TRUE(near(at(15, 50), Rgba{128, 128, 128, 255}, 4));
    EXPECT_TRUE(near(at(5, 5), kBlack));

    // Alpha on a single object needs no group and blends the same.
    group.setAlpha(1);
    // With the group back at full alpha, only this factor counts: 0.25 * 255 is about 64. A group
    // still at 0.5 would give 32.
    a.setAlpha(0.25);
    b.setVisible(false);
    render();
    EXPECT_TRUE(near(at(15, 50), Rgba{64, 64, 64, 255}, 4));
}

TEST_F(RenderShapes, RectWithFillAndStrokeAtHalfAlphaDoesNotShowTheFillThroughTheStroke) {
    Stage& stage = makeStage(100, 100, 100, 100);
    auto& rect = stage.root().add<Rect>(60, 60);
    rect.setPosition(50, 50);
    rect.setFill(Color{1, 0, 0, 1});
    rect.setStroke(Color{0, 0, 1, 1});
    rect.setStrokeWidth(6);
    rect.setAlpha(0.5);
    render();
    // The rect starts at x = 20 and the stroke covers 17 to 23, so fill and stroke overlap at 21.
    // Fading each paint separately would leave about 64 of red under the blue, well outside the
    // tolerance of 6.
    EXPECT_TRUE(near(at(21, 50), Rgba{0, 0, 128, 255}, 6));  // inner half of the stroke: blue only
    EXPECT_TRUE(near(at(50, 50), Rgba{128, 0, 0, 255}, 6));
}

// `ax` and `ay` are fractions of the shape's size that pick the point placed at its position, and
// `rotation` is in degrees, clockwise.
struct TransformCase {
    const char* name;
    double ax, ay, rotation, sx, sy;
    int insideX, insideY, outsideX, outsideY;
};

TEST_F(RenderShapes, AnchorRotationAndScalePlaceTheShape) {
    // A 40 x 10 rect placed at (50, 50).
    const TransformCase cases[] = {
        {"centre anchor", 0.5, 0.5, 0, 1, 1, 31, 50, 50, 58},
        {"top-left anchor", 0, 0, 0, 1, 1, 88, 55, 45, 50},
        {"bottom-right anchor", 1, 1, 0, 1, 1, 12, 45, 55, 55},
        {"quarter turn clockwise", 0.5, 0.5, 90, 1, 1, 50, 68, 68, 50},
        {"top-left anchor turned", 0, 0, 90, 1, 1, 45, 85, 60, 55},
        {"doubled width", 0.5, 0.5, 0, 2, 1, 12, 50, 50, 58},
        {"halved height", 0.5, 0.5, 0, 1, 0.5, 50, 51, 50, 54},
    };
    Stage& stage = makeStage(100, 100, 100, 100);
    auto& rect = stage.root().add<Rect>(40, 10);
    rect.setPosition(50, 50);
    // One rect serves all cases, so each pass sets anchor, rotation and scale in full and nothing
    // carries over. Most outside pixels would be white if the property under test were ignored:
    // (60, 55) lies in the unturned top-left case, which spans 50 to 90 by 50 to 60, but not in
    // the turned one, which spans 40 to 50 by 50 to 90.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rect.setAnchor(c.ax, c.ay);
        rect.setRotation(c.rotation);
        rect.setScale(c.sx, c.sy);
        render();
        EXPECT_TRUE(near(at(c.insideX, c.insideY), kWhite));
        EXPECT_TRUE(near(at(c.outsideX, c.outsideY), kBlack));
    }
}

TEST_F(RenderShapes, NestedGroupsComposeTheirPlacement) {
    Stage& stage = makeStage(100, 100, 200, 200);
    auto& outer = stage.root().add<Group>();
    outer.setPosition(20, 10);
    outer.setScale(2, 2);
    auto& inner = outer.add<Group>();
    inner.setPosition(10, 10);
    auto& dot = inner.add<Rect>(4, 4);
    dot.setPosition(0, 0);  // content (40, 30) -> 8 x 8 units around it
    render();
    EXPECT_TRUE(near(at(80, 60), kWhite));
    // The dot is 8 units wide, 16 px at stage scale 2, so it ends at x = 88 and pixel 90 is just
    // past it.
    EXPECT_TRUE(near(at(80 + 10, 60), kBlack));
}

TEST_F(RenderShapes, ContainerClipsItsChildren) {
    Stage& stage = makeStage(100, 100, 100, 100);
    auto& box = stage.root().add<Container>(20, 20);
    box.setPosition(50, 50);
    // The box spans 40 to 60 both ways and this child reaches far beyond it, so (62, 50) and (20,
    // 20) stay black only through clipping.
    auto& big = box.add<Rect>(80, 80);
    big.setPosition(0, 0);
    render();
    EXPECT_TRUE(near(at(50, 50), kWhite));
    EXPECT_TRUE(near(at(58, 42), kWhite));
    EXPECT_TRUE(near(at(62, 50), kBlack));
    EXPECT_TRUE(near(at(20, 20), kBlack));
}

TEST_F(RenderShapes, LetterboxBarsStayBlackAndNothingDrawsIntoThem) {
    Stage& stage = makeStage(100, 100, 200, 100);  // scale 1, 50 px bars left and right
    // At 300 units wide the rect would cover the whole 200 px frame, bars included, if it were not
    // cut at the content area.
    auto& wide = stage.root().add<Rect>(300, 100);
    wide.setPosition(50, 50);
    render();
    ASSERT_EQ(frame_.width, 200);
    ASSERT_EQ(frame_.height, 100);
    EXPECT_TRUE(near(at(25, 50), kBlack));
    EXPECT_TRUE(near(at(175, 50), kBlack));
    EXPECT_TRUE(near(at(52, 50), kWhite));
    EXPECT_TRUE(near(at(147, 50), kWhite));
}

TEST_F(RenderShapes, RoundedCornersCircleAndLine) {
    Stage& stage = makeStage(100, 100, 100, 100);
    auto& rounded = stage.root().add<Rect>(40, 40, 12);
    rounded.setPosition(25, 25);
    auto& circle = stage.root().add<Circle>(15);
    circle.setPosition(75, 25);
    circle.setFill(Color{1, 0, 0, 1});
    auto& line = stage.root().add<Line>(10, 80, 90, 80);
    line.setStrokeWidth(4);
    line.setStroke(Color{0, 0, 1, 1});
    render();
    EXPECT_TRUE(near(at(25, 25), kWhite));
    // The corner arc is centred on (17, 17) with radius 12, and this pixel's centre is about 14.8
    // away from it.
    EXPECT_TRUE(near(at(6, 6), kBlack));     // cut corner
    EXPECT_TRUE(near(at(25, 6), kWhite));    // straight edge
    EXPECT_TRUE(near(at(75, 25), kRed));
    EXPECT_TRUE(near(at(63, 13), kBlack));   // box corner, outside the circle
    EXPECT_TRUE(near(at(50, 80), kBlue));
    EXPECT_TRUE(near(at(50, 84), kBlack));
}

TEST_F(RenderShapes, HiddenTransparentAndFarAwayObjectsDrawNothing) {
    Stage& stage = makeStage(100, 100, 100, 100);
    auto& hidden = stage.root().add<Rect>(100, 100);
    hidden.setPosition(50, 50);
    hidden.setVisible(false);
    auto& clear = stage.root().add<Rect>(100, 100);
    clear.setPosition(50, 50);
    clear.setAlpha(0);
    auto& flat = stage.root().add<Rect>(100, 100);
    flat.setPosition(50, 50);
    flat.setScale(0, 1);  // must not break the drawing of the rest
    auto& away = stage.root().add<Rect>(10, 10);
    away.setPosition(5000, 50);
    auto& shown = stage.root().add<Rect>(10, 10);
    shown.setPosition(90, 90);
    render();
    // The hidden, clear and flat rects are all centred here, so any of them drawing would show.
    EXPECT_TRUE(near(at(50, 50), kBlack));
    // `shown` was added last, so white here means the objects before it, the zero scale included,
    // did not stop the drawing.
    EXPECT_TRUE(near(at(90, 90), kWhite));
    EXPECT_EQ(renderer_->lastError(), "");
}

}  // namespace
}  // namespace tessel::testing
