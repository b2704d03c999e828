// The window itself: identical pixels to the renderer's, mouse as touch (and pinch), the back
// key on Android models, minimising as suspend and resume.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "GtkWorld.h"
#include "display/Shapes.h"
#include "display/Text.h"
#include "render/Fonts.h"
#include "render/Renderer.h"

namespace {

using namespace tessel;

// Tests the window through its pixels and its input: screenshots are compared with a separate full
// repaint of the same stage, and simulated mouse, key and minimise calls are checked by the events
// the app receives. paintScene gives the pixel and touch tests a common picture, with a gradient,
// a rounded box and a text; the box carries an id so that a test can find and move it. The font
// test runs in a child process, because font setup lasts for the whole process and an earlier test
// would already have done it.
void paintScene(Scene& scene, Engine& engine) {
    Stage& stage = engine.stage();
    const double w = stage.contentWidth(), h = stage.contentHeight();
    auto& bg = scene.view().add<Rect>(w, h);
    bg.setPosition(w / 2, h / 2);
    bg.setFill(Gradient{Color::rgb255(20, 60, 40), Color::rgb255(40, 120, 80), GradientDirection::Down});
    auto& box = scene.view().add<Rect>(120, 60, 10);
    box.setPosition(w / 2, 200);
    box.setFill(Color::rgb255(237, 57, 24));
    box.id = "box";
    scene.view().add<Text>(engine.textMeasurer(), "Pixels", TextStyle{.fontSize = 30, .align = TextAlign::Center}).setPosition(w / 2, 80);
}

// Pixels of the window's screenshot that differ from a whole repaint of the stage.
int differingFromWholeRepaint(gtktest::GtkWorld& world, const std::string& name) {
    const auto shot = world.dataDir() / name;
    if (!world.platform().screenshot(shot.string())) return -1;
    // A renderer of its own, set to repaint everything, carries nothing over from earlier frames,
    // so anything stale in the window shows up as a difference.
    Renderer renderer(world.engine().directories());
    renderer.setFullRepaint(true);
    PixelBuffer expected;
    renderer.renderStage(world.engine().stage(), expected);
    GdkPixbuf* png = gdk_pixbuf_new_from_file(shot.c_str(), nullptr);
    if (!png) return -1;
    // Failures and size mismatches return -1, which the callers' comparison with 0 rejects just as
    // it does differing pixels.
    if (gdk_pixbuf_get_width(png) != expected.width || gdk_pixbuf_get_height(png) != expected.height) {
        g_object_unref(png);
        return -1;
    }
    // The picture may have three or four channels and padded rows, so pixels are addressed by its
    // own stride and channel count instead of by its width.
    const int channels = gdk_pixbuf_get_n_channels(png), stride = gdk_pixbuf_get_rowstride(png);
    const guchar* px = gdk_pixbuf_get_pixels(png);
    int differing = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            std::uint32_t argb;
            // The four bytes are copied into an integer, which avoids alignment and aliasing
            // trouble and lets the shifts below work in either byte order.
            std::memcpy(&argb, &expected.data[static_cast<std::size_t>(y * expected.stride + x * 4)], 4);
            const guchar* p = px + y * stride + x * channels;
            // For the box's fill the value is 0xffed3918, which splits into 237, 57 and 24. Alpha
            // is not compared.
            if (p[0] != ((argb >> 16) & 0xff) || p[1] != ((argb >> 8) & 0xff) || p[2] != (argb & 0xff)) ++differing;
        }
    }
    g_object_unref(png);
    return differing;
}

// Runs in a process of its own (re-executed by the death test), so no earlier test has set up
// the app's fonts. Leaves with 0 when every step held, else says which did not.
[[noreturn]] void fontsAfterTheFirstFrame() {
    // _Exit skips destructors and exit handlers, so the child ends at once with its status even
    // while the world is still running.
    auto fail = [](const char* why) {
        std::fprintf(stderr, "%s\n", why);
        std::_Exit(1);
    };
    const std::filesystem::path source = WICKORA_SOURCE_DIR;
    bool drawn = false, fontsAtFirstFrame = false;
    gtktest::WorldOptions o;
    // The state of the fonts is sampled inside the hook, at the moment of the first frame; asked
    // after the wait, they might have been set up in the meantime.
    o.gtk.firstFrameDrawn = [&] {
        drawn = true;
        // What counts here is that there is an outcome, not whether it is a good one.
        fontsAtFirstFrame = fontSetupOutcome(source).has_value();
    };
    gtktest::GtkWorld world(o);
    // The scene holds no text on purpose, since measuring or drawing one would need the fonts at
    // once.
    world.enter("Plain", [&](Scene& scene) {
        const double w = world.engine().stage().contentWidth();
        scene.view().add<Rect>(w, 100).setPosition(w / 2, 50);
    });
    if (!world.waitFor([&] { return drawn; })) fail("the window never drew");
    if (fontsAtFirstFrame) fail("the first frame, without texts, waited for the fonts");
    if (!world.waitFor([&] { return fontSetupOutcome(source).has_value(); }))
        fail("the fonts were not set up after the first frame");
    std::_Exit(0);
}

// A first screen without texts (the splash) is drawn without waiting for the fonts; they are set
// up after it, before any text asks.
TEST(GtkWindow, TheFirstFrameWaitsForNoFontsWhichAreSetUpAfterIt) {
    if (!std::filesystem::exists(std::filesystem::path(WICKORA_SOURCE_DIR) / "assets/fonts/fonts.conf"))
        GTEST_SKIP() << "no assets/fonts/fonts.conf";
    // This style runs the test binary afresh for the child instead of continuing in a fork that
    // inherits the fonts and threads of earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fontsAfterTheFirstFrame(), ::testing::ExitedWithCode(0), "");
}

TEST(GtkWindow, ScreenshotHasTheRenderersPixels) {
    gtktest::GtkWorld world;
    world.enter("Paint", [&](Scene& s) { paintScene(s, world.engine()); });
    EXPECT_EQ(differingFromWholeRepaint(world, "window.png"), 0) << "the window must show exactly what the renderer draws";
    // The window then draws only what changed: still the pixels of a whole frame.
    DisplayObject* box = nullptr;
    // The scene keeps ownership of the box; the raw pointer is good for as long as the scene holds
    // it.
    for (const auto& child : world.engine().scenes().currentScene()->view().children())
        if (child->id == "box") box = child.get();
    ASSERT_NE(box, nullptr);
    // The fractions put the box between whole pixels: from (160, 200) it goes to (193.4, 251.2),
    // or (386.8, 502.4) in device pixels. The partial redraw must therefore cover the blended
    // edges at both the old and the new place.
    box->setPosition(box->x() + 33.4, box->y() + 51.2);
    // The window needs time to draw its partial frame before the screenshot is taken.
    world.platform().pump(100);
    EXPECT_EQ(differingFromWholeRepaint(world, "moved.png"), 0) << "after the box moved";
}

struct Touches {
    std::vector<TouchEvent> events;
};

TEST(GtkWindow, MouseIsTouchInContentUnitsAndCtrlDragPinches) {
    gtktest::GtkWorld world;
    Touches got;
    world.enter("Touch", [&](Scene& s) {
        paintScene(s, world.engine());
        auto& pad = s.view().add<Rect>(320, 300);
        // Positions are centres, so the pad spans 0 to 320 across and 250 to 550 down, which takes
        // in every point pressed or dragged to below.
        pad.setPosition(160, 400);
        pad.setFill(Color::rgb255(0, 0, 80));
        pad.addTouchListener([&](const TouchEvent& e) {
            got.events.push_back(e);
            return true;
        });
    });
    world.engine().stage().setMultitouch(true);
    auto& p = world.platform();
    // 640 px wide for 320 units: two pixels per unit.
    p.mouse(1, true, 300, 800);
    p.mouseMove(320, 820);
    p.mouse(1, false, 320, 820);
    ASSERT_EQ(got.events.size(), 3u);
    EXPECT_EQ(got.events[0].phase, TouchPhase::Began);
    // Pixel 300 at two pixels per unit is 150, and the later move to 320 gives 160.
    EXPECT_DOUBLE_EQ(got.events[0].x, 150);
    EXPECT_DOUBLE_EQ(got.events[0].y, 400);
    EXPECT_EQ(got.events[1].phase, TouchPhase::Moved);
    EXPECT_EQ(got.events[2].phase, TouchPhase::Ended);
    EXPECT_DOUBLE_EQ(got.events[2].x, 160);

    // The events of the plain drag would otherwise be counted among the pinch's fingers.
    got.events.clear();
    // A press with Ctrl sends no touch by itself; the two fingers appear once the drag has gone
    // far enough.
    p.mouse(1, true, 320, 800, /*ctrl=*/true);
    p.mouseMove(322, 801);  // too little to start a pinch
    EXPECT_TRUE(got.events.empty());
    p.mouseMove(360, 800);
    p.mouseMove(400, 800);
    p.mouse(1, false, 400, 800);
    // Grouped by touch id in ascending order, so with exactly two ids begin and rbegin are the two
    // fingers.
    std::map<int, std::vector<TouchEvent>> byFinger;
    for (auto& e : got.events) byFinger[e.id].push_back(e);
    ASSERT_EQ(byFinger.size(), 2u) << "a pinch is two fingers";
    auto& a = byFinger.begin()->second;
    auto& b = byFinger.rbegin()->second;
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    // Mirrored around the press point (160, 400): 200 units right for one is 120 for the other.
    EXPECT_DOUBLE_EQ(a.back().x + b.back().x, 2 * 160);
    // Releasing the one button has to lift both fingers, or the app would be left with a touch
    // that never ends.
    EXPECT_EQ(a.back().phase, TouchPhase::Ended);
    EXPECT_EQ(b.back().phase, TouchPhase::Ended);
}

// consume is what the key listener answers for "back", staysOpen whether the window survives it,
// and keysSeen counts the down and the up phase separately.
struct BackCase {
    const char* model;
    const char* platformName;
    bool consume;
    bool staysOpen;
    int keysSeen;
};

class GtkBackKey : public ::testing::TestWithParam<BackCase> {};

TEST_P(GtkBackKey, EscapeIsTheAndroidBackKey) {
    const BackCase c = GetParam();
    gtktest::WorldOptions o;
    o.device.model = c.model;
    o.device.platformName = c.platformName;
    gtktest::GtkWorld world(o);
    int keys = 0;
    bool exited = false;
    // The return value tells the platform whether the app has dealt with the key; if not, the
    // key's default action follows.
    world.engine().events().key.connect([&](const KeyEvent& k) {
        ++keys;
        return k.keyName == "back" && c.consume;
    });
    world.engine().events().system.connect([&](const SystemEvent& e) {
        // Once set, exited stays set, so later system events cannot hide the exit.
        exited = exited || e.type == SystemEvent::Type::ApplicationExit;
    });
    world.platform().sendKey(KeyEvent{"back", KeyEvent::Phase::Down});
    world.platform().sendKey(KeyEvent{"back", KeyEvent::Phase::Up});
    EXPECT_EQ(keys, c.keysSeen);
    EXPECT_EQ(world.platform().isOpen(), c.staysOpen);
    EXPECT_EQ(exited, !c.staysOpen);
}

// On Android a consumed key keeps the app open and an unconsumed one ends it, with both phases
// seen in either case. On the iPhone the key never reaches the listener and the window stays open.
INSTANTIATE_TEST_SUITE_P(Models, GtkBackKey,
                         ::testing::Values(BackCase{"Nexus 5", "Android", true, true, 2},
                                           BackCase{"Nexus 5", "Android", false, false, 2},
                                           BackCase{"iPhone", "iPhone OS", false, true, 0}));

TEST(GtkWindow, MinimisingSuspendsAndRestoringResumes) {
    gtktest::GtkWorld world;
    std::vector<SystemEvent::Type> seen;
    world.engine().events().system.connect([&](const SystemEvent& e) { seen.push_back(e.type); });
    world.platform().minimise(true);
    world.platform().minimise(true);  // already minimised: nothing new
    world.platform().minimise(false);
    // The events are checked without pumping, so minimise has to report each change before it
    // returns.
    EXPECT_EQ(seen, (std::vector<SystemEvent::Type>{SystemEvent::Type::ApplicationSuspend,
                                                     SystemEvent::Type::ApplicationResume}));
}

}  // namespace
