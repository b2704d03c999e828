// Renders the kit to PNGs for a person to look at; runs only when WICKORA_SCREENSHOT_DIR is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "display/Image.h"
#include "uikit_fixture.h"
#include "utilities/InformationText.h"
#include "utilities/NavBar.h"
#include "utilities/OnOffButton.h"
#include "utilities/WhiteBoxArea.h"
#include "utilities/menuLeftPanel.h"
#include "utilities/newButton.h"

namespace wickora::test {
namespace {

// Builds screens full of widgets on the headless platform and writes them out as PNG files in a
// directory named by the environment. This function returns an empty path when the variable is
// unset, and an empty value gives the same, so both tests skip before they start an app. The tests
// check only that a picture was written; how it looks is left to the person viewing it. Widgets
// are added from back to front, so the order of the calls decides what covers what.
std::filesystem::path screenshotDir() {
    const char* dir = std::getenv("WICKORA_SCREENSHOT_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::path();
}

// Call this before adding anything else, or the image will cover it. Images are placed by their
// centre, hence the half sizes.
void background(UiFixture& f) {
    auto& bg = f.screen().add<tessel::Image>(f.app().engine.directories(), "assets/images/bg.png", tessel::BaseDir::Resource,
                                             f.app()._W, f.app()._H);
    bg.setPosition(f.app()._w, f.app()._h);
}

TEST(UiKitScreenshot, BarsButtonsBoxTextAndSwitch) {
    const auto dir = screenshotDir();
    if (dir.empty()) GTEST_SKIP() << "WICKORA_SCREENSHOT_DIR not set";
    UiFixture f;
    // Signing in comes before the bars are created, so they are built for a signed-in player. The
    // other test leaves this out to get the guest bar.
    f.signIn();
    // Set before the bar is made, so that the count is already there when the bar asks for it.
    f.app().navBarModule.notificationCount = [] { return 10; };
    background(f);
    f.app().navBarModule.create(f.screen(), {.isHome = true, .multiplier = 3, .button = NavBarButton{.id = "menu"}});
    auto& titled = f.app().navBarModule.create(f.screen(), {.title = "Ranking", .button = NavBarButton{.id = "back"}});
    titled.setY(100);
    f.app().newButton.create(f.screen(), {.label = "Play"}).setPosition(160, 150);
    f.app().newButton.create(f.screen(), {.label = "Pressed"}).setPosition(160, 195);
    // No end of the touch follows, so this button keeps its pressed face in the picture.
    f.touch(tessel::TouchPhase::Began, 160, 195);
    f.screen().add<WhiteBoxArea>(f.app(), WhiteBoxAreaOptions{.height = 100}).setY(230);
    auto& info = f.screen().add<InformationText>(
        f.app(), InformationTextOptions{.heading = InformationTextPart{.text = "Oh! No Games"}, .message = InformationTextPart{}});
    info.setY(40);
    // The text starts out transparent and would be missing from the picture without this; a
    // duration of 0 avoids waiting for the fade.
    info.show(0);
    auto& sw = f.screen().add<OnOffButton>(f.app(), OnOffButtonOptions{.onImageFile = "assets/images/setting/btn_on.png",
                                                                       .offImageFile = "assets/images/setting/btn_off.png"});
    sw.setPosition(160, 420);
    f.h.advance(50);
    EXPECT_TRUE(f.h.platform().screenshot((dir / "uikit_kit.png").string()));
}

TEST(UiKitScreenshot, PanelOpenGuestBarAndBusyIndicator) {
    const auto dir = screenshotDir();
    if (dir.empty()) GTEST_SKIP() << "WICKORA_SCREENSHOT_DIR not set";
    UiFixture f;
    background(f);
    f.screen().add<menuLeftPanel>(f.app(), MenuLeftPanelOptions{.width = 170});
    auto& content = f.screen().add<tessel::Group>();
    // Moves everything in the group right by the panel's width, which leaves the panel uncovered
    // on the left as if it had been opened.
    content.setX(170);
    auto& bg = content.add<tessel::Image>(f.app().engine.directories(), "assets/images/bg.png", tessel::BaseDir::Resource,
                                          f.app()._W, f.app()._H);
    bg.setPosition(f.app()._w, f.app()._h);
    f.app().navBarModule.create(content, {.isHome = true, .button = NavBarButton{.id = "menu"}});
    // Added last, so the translucent grey lies over the bar and the background of the shifted
    // content, but not over the panel.
    auto& cover = content.add<tessel::Rect>(f.app()._W, f.app()._H);
    cover.setPosition(f.app()._w, f.app()._h);
    cover.setFill(tessel::Color::grey(128, 0.2));
    f.h.advance(50);
    EXPECT_TRUE(f.h.platform().screenshot((dir / "uikit_panel.png").string()));
    // Started after the first picture is taken, so the same screen is captured once without the
    // indicator and once under it.
    f.app().activityIndicator.play({.enableText = true, .text = "Loading matches"});
    f.h.advance(300);
    EXPECT_TRUE(f.h.platform().screenshot((dir / "uikit_busy.png").string()));
}

}  // namespace
}  // namespace wickora::test
