/*
 * Exercises the display tree without touches: how transforms and anchors give bounds, how groups
 * measure and reorder their children, when a change asks for a redraw, and how sprites, texts,
 * image sheets and pictures get their size or frame. Objects are added under the root of the
 * fixture's stage, and sprites change frame as the test advances the virtual clock. One test
 * writes sheet files to a temporary directory and removes it at the end.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "display/Image.h"
#include "display/Shapes.h"
#include "display/Text.h"
#include "display_fixture.h"

using namespace tessel;
using tessel::testing::StageWorld;

namespace {

struct Tree : ::testing::Test, StageWorld {};

TEST_F(Tree, TransformsComposeAnchorScaleAndClockwiseRotation) {
    auto& g = stage.root().add<Group>();
    g.setPosition(100, 50);
    g.setRotation(90);
    auto& r = g.add<Rect>(20, 10);
    r.setScale(2, 1);
    r.setPosition(10, 0);
    // Scale comes first, then the position, then the group's turn: 10 * 2 + 10 = 30 along the
    // group's x, which points down after 90 degrees, so y is 50 + 30 = 80.
    double x = 10, y = 0;  // right edge centre of the rect, before scaling
    r.localToContent(x, y);
    EXPECT_NEAR(x, 100, 1e-9);  // 10 along the group's x (turned to point down), then 20 more
    EXPECT_NEAR(y, 50 + 10 + 20, 1e-9);
    r.contentToLocal(x, y);
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 0, 1e-9);
    // The scaled length 20 * 2 = 40 lies along y, from 50 - 10 to 50 + 30, and the height of 10
    // lies along x, 5 to each side of 100.
    Bounds b = r.contentBounds();
    EXPECT_NEAR(b.xMin, 95, 1e-9);
    EXPECT_NEAR(b.xMax, 105, 1e-9);
    EXPECT_NEAR(b.yMin, 40, 1e-9);
    EXPECT_NEAR(b.yMax, 80, 1e-9);
}

TEST_F(Tree, AnchorsMoveTheBoundsAroundThePosition) {
    auto& r = stage.root().add<Rect>(10, 20);
    // The default anchor is the centre, so a width of 10 starts at -5.
    EXPECT_DOUBLE_EQ(r.localBounds().xMin, -5);
    r.setAnchor(0, 0);
    r.setPosition(30, 40);
    Bounds b = r.contentBounds();
    EXPECT_DOUBLE_EQ(b.xMin, 30);
    EXPECT_DOUBLE_EQ(b.yMax, 60);
}

TEST_F(Tree, GroupsMeasureTheirChildren) {
    auto& g = stage.root().add<Group>();
    EXPECT_DOUBLE_EQ(g.width(), 0);
    auto& a = g.add<Rect>(10, 10);
    a.setPosition(0, 0);
    auto& b = g.add<Rect>(10, 10);
    b.setPosition(30, 20);
    // The children span -5 to 35 across and -5 to 25 down.
    EXPECT_DOUBLE_EQ(g.width(), 40);
    EXPECT_DOUBLE_EQ(g.height(), 30);
}

TEST_F(Tree, InsertMovesAnObjectAndOrderingChangesDrawOrder) {
    auto& g1 = stage.root().add<Group>();
    auto& g2 = stage.root().add<Group>();
    auto& a = g1.add<Rect>(1, 1);
    auto& b = g1.add<Rect>(1, 1);
    g2.insert(a.shared());
    EXPECT_EQ(a.parent(), &g2);
    EXPECT_EQ(g1.numChildren(), 1);
    auto& c = g1.add<Rect>(1, 1);
    b.toFront();
    EXPECT_EQ(g1.indexOf(b), 1);
    b.toBack();
    EXPECT_EQ(g1.indexOf(b), 0);
    EXPECT_EQ(g1.indexOf(c), 1);
    // The root is an ancestor of g1, and inserting it would make a cycle.
    EXPECT_THROW(g1.insert(stage.root().shared()), std::invalid_argument);
    EXPECT_EQ(a.stage(), &stage);
    auto kept = g2.remove(a);
    EXPECT_EQ(kept->stage(), nullptr);
}

TEST_F(Tree, ChangesAskForARedrawAndBumpRevisions) {
    auto& r = stage.root().add<Rect>(5, 5);
    // Taking the request also clears it, so the one left by add is out of the way before the
    // change under test.
    runtime.takeRedrawRequest();
    EXPECT_FALSE(runtime.takeRedrawRequest());
    auto before = stage.root().revision();
    r.setAlpha(0.5);
    EXPECT_GT(stage.root().revision(), before);
    EXPECT_TRUE(runtime.takeRedrawRequest());
    r.setAlpha(0.5);  // no change, no redraw
    EXPECT_FALSE(runtime.takeRedrawRequest());
}

TEST_F(Tree, ASpritePlaysItsSequenceOnTheClock) {
    auto sheet = std::make_shared<ImageSheet>();
    for (int i = 0; i < 4; ++i) sheet->frames.push_back({std::to_string(i + 1), i * 10.0, 0, 10, 12});
    // Four frames in 400 ms give 100 ms each, so 150 ms is in the second. frame() counts places in
    // the sequence from 1, while sheetFrame() gives the entry at that place, here 4, 2, 3 or 1.
    SpriteSequence seq{"spin", {4, 2, 3, 1}, 400, 1};
    auto& s = stage.root().add<Sprite>(clock, sheet, std::vector<SpriteSequence>{seq});
    EXPECT_EQ(s.sheetFrame(), 4);
    EXPECT_FALSE(stage.isAnimating());
    s.play();
    EXPECT_TRUE(stage.isAnimating());
    advance(150);
    EXPECT_EQ(s.frame(), 2);
    EXPECT_EQ(s.sheetFrame(), 2);
    s.pause();
    advance(1000);
    EXPECT_EQ(s.frame(), 2);
    s.play();
    advance(1000);  // one loop only: rests on the last frame
    EXPECT_EQ(s.frame(), 4);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_DOUBLE_EQ(s.height(), 12);
    EXPECT_THROW(s.setSequence("nope"), std::invalid_argument);
}

TEST_F(Tree, ASpriteOnAppTimeHoldsItsFrameWhileTheAppIsSuspended) {
    auto sheet = std::make_shared<ImageSheet>();
    for (int i = 0; i < 4; ++i) sheet->frames.push_back({std::to_string(i + 1), i * 10.0, 0, 10, 10});
    SpriteSequence seq{"spin", {1, 2, 3, 4}, 400, 0};
    // appClock stands still while suspended: 150 + 100 = 250 ms of app time gives the third frame,
    // whatever the 5000 ms between.
    auto& s = stage.root().add<Sprite>(runtime.appClock(), sheet, std::vector<SpriteSequence>{seq});
    s.play();
    advance(150);
    EXPECT_EQ(s.frame(), 2);
    runtime.suspend();
    EXPECT_FALSE(stage.isAnimating());  // nothing to redraw in the background
    advance(5000);
    EXPECT_EQ(s.frame(), 2);
    runtime.resume();
    EXPECT_TRUE(stage.isAnimating());
    advance(100);
    EXPECT_EQ(s.frame(), 3);
}

// The tree needs no fonts: a text's size is its measurer's, asked again whenever it can change.
TEST_F(Tree, ATextTakesItsSizeFromItsMeasurerOnEveryChange) {
    struct TenPerLetter : TextMeasurer {
        // Mutable because measure is const, and the count is what shows that an unchanged text is
        // not measured again.
        mutable int asked = 0;
        TextMetrics measure(const std::string& text, const TextStyle& style) const override {
            ++asked;
            return {10.0 * static_cast<double>(text.size()), style.fontSize};
        }
    } measurer;
    auto& t = stage.root().add<Text>(measurer, "abc", TextStyle{.fontSize = 12});
    EXPECT_DOUBLE_EQ(t.width(), 30);
    EXPECT_DOUBLE_EQ(t.height(), 12);
    t.setText("abcd");
    EXPECT_DOUBLE_EQ(t.width(), 40);
    t.setFontSize(20);
    EXPECT_DOUBLE_EQ(t.height(), 20);
    const int asked = measurer.asked;
    t.setText("abcd");  // unchanged: nothing to measure
    EXPECT_EQ(measurer.asked, asked);
    // By the measurer four letters at size 8 would be 40 by 8, but the wrap width and the fixed
    // height take precedence.
    t.setStyle(TextStyle{.fontSize = 8, .wrapWidth = 25, .fixedHeight = 30});
    EXPECT_DOUBLE_EQ(t.width(), 25);  // a wrapped block is as wide as its wrap
    EXPECT_DOUBLE_EQ(t.height(), 30);
    t.removeSelf();  // before the measurer goes
}

TEST_F(Tree, ASheetLoadsFromItsDataFileAndABadFileSaysWhy) {
    auto dir = std::filesystem::temp_directory_path() / "tessel-sheet-test";
    std::filesystem::create_directories(dir);
    Directories d = tessel::testing::testDirectories();
    d.documents = dir;
    {
        std::ofstream(dir / "good.json") << R"({"width":20,"height":10,"frames":[{"name":"a","x":0,"y":0,"w":10,"h":10},{"name":"b","x":10,"y":0,"w":10,"h":10}]})";
        std::ofstream(dir / "bad.json") << R"({"width":20,"frames":"x"})";
    }
    auto sheet = loadImageSheet(d, "sheet.png", "good.json", BaseDir::Documents);
    EXPECT_EQ(sheet.frames.size(), 2u);
    EXPECT_EQ(sheet.frameIndex("b"), 2);
    // Indexes start at 1, which leaves 0 to mean that no frame has the name.
    EXPECT_EQ(sheet.frameIndex("zz"), 0);
    try {
        loadImageSheet(d, "sheet.png", "bad.json", BaseDir::Documents);
        FAIL();
    } catch (const std::runtime_error& e) {
        // The message has to name the data file, so that a broken sheet can be traced.
        EXPECT_NE(std::string(e.what()).find("bad.json"), std::string::npos);
    }
    EXPECT_THROW(loadImageSheet(d, "sheet.png", "missing.json", BaseDir::Documents), std::runtime_error);
    std::filesystem::remove_all(dir);
}

TEST_F(Tree, AMissingPictureIsNotLoadedAndKeepsTheGivenSize) {
    auto& img = stage.root().add<Image>(stage.directories(), "assets/no-such-picture.png", BaseDir::Resource, 30, 20);
    EXPECT_FALSE(img.isLoaded());
    EXPECT_DOUBLE_EQ(img.width(), 30);
}

}  // namespace
