// Text: measurement with the shared font configuration, drawing, alignment and the app's fonts.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "display/Shapes.h"
#include "display/Text.h"
#include "render/Fonts.h"
#include "render_fixture.h"
#include "support/HeadlessHarness.h"

namespace tessel::testing {
namespace {

TextMetrics measured(const std::string& text, const TextStyle& style) { return FontTextMeasurer().measure(text, style); }

class RenderText : public RenderTest {
protected:
    // Leftmost and rightmost columns holding a lit pixel in a row band, or -1.
    std::pair<int, int> inkColumns(int y0, int y1) const {
        int first = -1, last = -1;
        for (int x = 0; x < frame_.width; ++x)
            for (int y = y0; y < y1; ++y)
                if (at(x, y).r > 100) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
        return {first, last};
    }
};

TEST(TextMeasure, LongerTextIsWiderAndWrappedTextIsTaller) {
    TextStyle style;
    style.fontSize = 18;
    const TextMetrics shortLine = measured("Play", style);
    const TextMetrics longLine = measured("Play against a friend", style);
    EXPECT_GT(shortLine.width, 10);
    EXPECT_GT(longLine.width, shortLine.width * 2);
    EXPECT_NEAR(longLine.height, shortLine.height, 0.5);
    EXPECT_GT(shortLine.height, 18 * 0.9);

    TextStyle wrapped = style;
    wrapped.wrapWidth = 80;
    const TextMetrics block = measured("Play against a friend", wrapped);
    EXPECT_EQ(block.width, 80);  // a wrapped block is as wide as its wrap width
    EXPECT_GT(block.height, longLine.height * 1.8);

    EXPECT_GT(measured("Two\nlines", style).height, shortLine.height * 1.8);

    TextStyle bigger = style;
    bigger.fontSize = 36;
    EXPECT_NEAR(measured("Play", bigger).width, shortLine.width * 2, shortLine.width * 0.1);

    TextStyle fixed = wrapped;
    fixed.fixedHeight = 30;
    EXPECT_EQ(measured("Play against a friend", fixed).height, 30);
}

TEST_F(RenderText, DrawsInItsColourAtTheAlignmentAskedFor) {
    Stage& stage = makeStage(200, 40, 400, 80);
    TextStyle style;
    style.fontSize = 20;
    style.wrapWidth = 200;
    auto& text = stage.root().add<Text>(texts_, "Hi", style);
    text.setPosition(100, 20);
    text.setColor(Color{1, 0, 0, 1});
    struct Case {
        TextAlign align;
        int inkFrom, inkTo;  // columns the ink must stay in
    } cases[] = {{TextAlign::Left, 0, 100}, {TextAlign::Center, 150, 250}, {TextAlign::Right, 300, 400}};
    for (const auto& c : cases) {
        style.align = c.align;
        text.setStyle(style);
        render();
        const auto [first, last] = inkColumns(0, 80);
        SCOPED_TRACE(static_cast<int>(c.align));
        ASSERT_GE(first, 0) << "no text drawn";
        EXPECT_GE(first, c.inkFrom);
        EXPECT_LT(last, c.inkTo);
        EXPECT_EQ(at(first, 40).g, 0);  // red, not white
    }
}

TEST_F(RenderText, ChangedTextIsDrawnAnew) {
    Stage& stage = makeStage(200, 40, 200, 40);
    TextStyle style;
    style.fontSize = 20;
    auto& text = stage.root().add<Text>(texts_, "i", style);
    text.setAnchor(0, 0.5);
    text.setPosition(2, 20);
    render();
    const int narrow = inkColumns(0, 40).second;
    text.setText("iiiiiiiiii");
    render();
    const int wide = inkColumns(0, 40).second;
    EXPECT_GT(wide, narrow + 20);
}

TEST_F(RenderText, FixedHeightClipsTheBlock) {
    Stage& stage = makeStage(100, 100, 100, 100);
    TextStyle style;
    style.fontSize = 16;
    style.wrapWidth = 100;
    style.fixedHeight = 20;
    auto& text = stage.root().add<Text>(texts_, "one two three four five six seven eight nine ten", style);
    text.setAnchor(0, 0);
    text.setPosition(0, 0);
    render();
    EXPECT_GE(inkColumns(0, 20).first, 0);
    EXPECT_LT(inkColumns(22, 100).first, 0);
}

TEST(AppFonts, AppFontNamesResolveThroughTheShippedConfiguration) {
    const std::filesystem::path source = WICKORA_SOURCE_DIR;
    if (!std::filesystem::exists(source / "assets/fonts/fonts.conf")) GTEST_SKIP() << "no assets/fonts/fonts.conf";
    const FontSetupResult first = configureFonts(source);
    ASSERT_TRUE(first.ok) << first.message;
    EXPECT_TRUE(first.appFontsLoaded);
    const FontSetupResult again = configureFonts(source);
    EXPECT_TRUE(again.ok);
    EXPECT_TRUE(again.appFontsLoaded);

    const std::string body = resolvedFontFamily("Ebrima");
    const std::string digital = resolvedFontFamily("DS-Digital");
    EXPECT_FALSE(body.empty());
    EXPECT_FALSE(digital.empty());
    EXPECT_NE(body, digital);
    EXPECT_NE(resolvedFontFamily("Ebrima Nagreta"), "");
    // Measurement uses the same faces: digits of the clock face differ from the body face.
    TextStyle clock;
    clock.font = "DS-Digital";
    clock.fontSize = 32;
    TextStyle plain = clock;
    plain.font = "Ebrima";
    EXPECT_NE(measured("0123456789", clock).width, measured("0123456789", plain).width);
}

// Loaded in the background or not, a file fontconfig cannot parse is reported, every time it is
// asked for, and texts keep the configuration that worked.
TEST(AppFonts, ABrokenFontFileIsReportedAndTheWorkingConfigurationStays) {
    const auto folder = std::filesystem::temp_directory_path() / ("broken-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "assets" / "fonts");
    std::ofstream(folder / "assets" / "fonts" / "fonts.conf") << "<fontconfig><match>";
    TextStyle style;
    style.fontSize = 20;
    const double before = measured("Wickora", style).width;

    beginFontSetup(folder);
    const FontSetupResult r = configureFonts(folder);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.appFontsLoaded);
    EXPECT_NE(r.message.find("fonts.conf"), std::string::npos) << r.message;
    EXPECT_FALSE(configureFonts(folder).ok);
    EXPECT_EQ(measured("Wickora", style).width, before);
    EXPECT_FALSE(resolvedFontFamily("sans-serif").empty());
    std::filesystem::remove_all(folder);
}

// Runs in a process of its own (re-executed by the death test), so no earlier test has set up
// the app's fonts. Leaves with 0 when every step held, else says which did not.
[[noreturn]] void fontsAtTheFirstText() {
    auto fail = [](const char* why) {
        std::fprintf(stderr, "%s\n", why);
        std::_Exit(1);
    };
    const std::filesystem::path source = WICKORA_SOURCE_DIR;
    headless::HeadlessHarness h({.resourceDir = source});
    auto& root = h.engine().stage().root();
    root.add<Rect>(320, 568).setPosition(160, 284);
    h.advance(50);
    if (!h.platform().screenshot((h.dataDir() / "no-text.png").string())) fail("the frame without texts failed");
    if (fontSetupOutcome(source)) fail("the fonts were set up before any text");
    root.add<Text>(h.engine().textMeasurer(), "Wickora", TextStyle{.font = "DS-Digital", .fontSize = 20});
    const auto fonts = fontSetupOutcome(source);
    if (!fonts || !fonts->appFontsLoaded) fail("the first text was measured without the app's fonts");
    std::_Exit(0);
}

// The engine sets up the app's fonts at its first text: frames and everything made before need none.
TEST(AppFonts, TheEngineSetsThemUpAtItsFirstText) {
    if (!std::filesystem::exists(std::filesystem::path(WICKORA_SOURCE_DIR) / "assets/fonts/fonts.conf"))
        GTEST_SKIP() << "no assets/fonts/fonts.conf";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fontsAtTheFirstText(), ::testing::ExitedWithCode(0), "");
}

// A broken file is said in the log when the first text needs the fonts, not before.
TEST(AppFonts, ABrokenFontFileIsLoggedAtTheFirstText) {
    const auto folder = std::filesystem::temp_directory_path() / ("broken-fonts-log-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "assets" / "fonts");
    std::ofstream(folder / "assets" / "fonts" / "fonts.conf") << "<fontconfig><match>";
    {
        headless::HeadlessHarness h({.resourceDir = folder});
        auto fontLines = [&] {
            const auto& lines = h.platform().logLines();
            return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("fonts: ", 0) == 0; });
        };
        EXPECT_EQ(fontLines(), 0);
        h.engine().stage().root().add<Text>(h.engine().textMeasurer(), "one", TextStyle{});
        h.engine().stage().root().add<Text>(h.engine().textMeasurer(), "two", TextStyle{});
        EXPECT_EQ(fontLines(), 1);
    }
    std::filesystem::remove_all(folder);
}

TEST(AppFonts, AResourceFolderWithoutAFontFileChangesNothing) {
    const FontSetupResult r = configureFonts(std::filesystem::temp_directory_path() / "no-such-app-folder");
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.appFontsLoaded);
}

}  // namespace
}  // namespace tessel::testing
