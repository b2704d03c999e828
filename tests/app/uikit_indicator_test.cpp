// The busy indicator (modal cover above every screen), the spinner's frame order, the alert
// wrapper and the sound switch.
#include <gtest/gtest.h>

#include <numeric>

#include "uikit_fixture.h"
#include "utilities/ActivityIndicator.h"
#include "utilities/OnOffButton.h"
#include "utilities/newButton.h"

namespace wickora::test {
namespace {

// Puts two targets on the screen, a push button and a bare rectangle with a tap listener, so that
// the cover is tested against both ways of receiving input. The indicator tests tap the same
// points while it plays and after it stops, and compare the counters. The tests further down use
// the plain fixture for the spinner, the alerts and the sound switch. Nothing happens between
// steps unless the harness clock is advanced, and the alert tests depend on that to look inside a
// delay.
struct BusyFixture : UiFixture {
    BusyFixture() {
        // Both listeners hold a pointer to this fixture, so it must stay where it was built. The
        // counters are initialised before this body runs.
        auto& b = app().newButton.create(screen(), {.onRelease = [this](const ButtonEvent&) { return ++releases, true; }});
        b.setPosition(160, 100);
        auto& spot = screen().add<tessel::Rect>(40, 40);
        spot.setPosition(160, 300);
        spot.addTapListener([this](const tessel::TapEvent&) { return ++taps, true; });
    }
    BusyIndicator& busy() { return app().activityIndicator; }
    int releases = 0, taps = 0;
};

TEST(BusyIndicator, BlocksTouchesAndTapsWhilePlayingAndReleasesThemOnStop) {
    BusyFixture f;
    f.busy().play({.enableText = true, .text = "Loading matches"});
    f.tap(160, 100);
    f.tap(160, 300);
    EXPECT_EQ(f.releases, 0);
    EXPECT_EQ(f.taps, 0);
    EXPECT_TRUE(f.busy().isPlaying);
    EXPECT_TRUE(f.busy().captionShown());
    EXPECT_EQ(f.busy().caption(), "Loading matches");

    f.busy().stop();
    f.busy().stop();  // idle: nothing happens
    // The same two points as before, so the stopped indicator is the only difference.
    f.tap(160, 100);
    f.tap(160, 300);
    EXPECT_EQ(f.releases, 1);
    EXPECT_EQ(f.taps, 1);
    EXPECT_FALSE(f.busy().isPlaying);
    EXPECT_DOUBLE_EQ(f.busy().rect().alpha(), 0);
}

TEST(BusyIndicator, PlayWithoutTextHidesTheCaptionOfThePreviousWait) {
    BusyFixture f;
    f.busy().play({.enableText = true, .text = "Signing in"});
    // Played again without a stop in between: the indicator keeps playing, but the caption of the
    // first call must not survive.
    f.busy().play();  // restarts
    EXPECT_TRUE(f.busy().isPlaying);
    EXPECT_FALSE(f.busy().captionShown());
    EXPECT_DOUBLE_EQ(f.busy().rect().alpha(), 0.7);
}

TEST(BusyIndicator, StaysAboveTheNextScreenAndKeepsBlockingIt) {
    BusyFixture f;
    f.busy().play({.enableText = true});
    f.app().engine.scenes().gotoScene("LoginScene");
    f.h.advance(100);
    ASSERT_EQ(f.app().engine.scenes().currentSceneName(), "LoginScene");
    int loginTaps = 0;
    // The screen is now the login scene's view. This target is added after the indicator began to
    // play, so being newer must not lift it above the cover.
    auto& spot = f.screen().add<tessel::Rect>(40, 40);
    spot.setPosition(160, 300);
    spot.addTapListener([&](const tessel::TapEvent&) { return ++loginTaps, true; });
    f.tap(160, 300);
    EXPECT_EQ(loginTaps, 0);
    EXPECT_TRUE(f.busy().isPlaying);
    // No text was passed to play, so the default caption is the one expected here.
    EXPECT_TRUE(f.h.harness.driver().onScreen("Loading"));
    f.busy().stop();
    f.tap(160, 300);
    EXPECT_EQ(loginTaps, 1);
}

TEST(Spinner, FramesPlayInTheNumericOrderOfTheirNames) {
    UiFixture f;
    const auto sheet = tessel::loadImageSheet(f.app().engine.directories(), "assets/sprites/indicator.png",
                                              "assets/sprites/indicator.json");
    const auto frames = rotatingFrames(sheet);
    ASSERT_EQ(frames.size(), 88u);
    // The sheet lists its frames in text order, 1, 10, 11 to 19, 2, 20 and so on, so the frame
    // named "2" is at index 12 and "3" at 23. Frame "9" is the last, at 88, after which the names
    // "10" and "11" lead back to 2 and 3.
    EXPECT_EQ(std::vector<int>(frames.begin(), frames.begin() + 11), (std::vector<int>{1, 12, 23, 34, 45, 56, 67, 78, 88, 2, 3}));
    auto sorted = frames;
    // Sorting and comparing with 1 to 88 proves that every frame is used once, with none missing
    // or repeated.
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> all(88);
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(sorted, all);

    auto& spinner = f.app().activityInModule.create(f.screen());
    spinner.play(50, 60);
    ASSERT_NE(spinner.sprite(), nullptr);
    EXPECT_EQ(spinner.sprite()->sheetFrame(), sheet.frameIndex("1"));
    // One turn divided by 88 is the time for one frame. Nine of those plus 5 ms lands inside the
    // tenth frame and not on its edge.
    f.h.advance(Spinner::kTurnMs / 88 * 9 + 5);  // the tenth frame
    // Sheet frames count from 1 and the vector from 0, hence the subtraction.
    EXPECT_EQ(sheet.frames.at(static_cast<std::size_t>(spinner.sprite()->sheetFrame() - 1)).name, "10");
    spinner.stop();
    EXPECT_EQ(spinner.sprite(), nullptr);
    EXPECT_FALSE(spinner.isPlaying);
}

TEST(ShowAlertHandler, ANewAlertReplacesTheOpenOneWhichHearsIndex1000) {
    UiFixture f;
    std::vector<int> first, second;
    f.app().alertHandler.showAlert("Wickora", "one", {"Ok"}, [&](const tessel::AlertEvent& e) { first.push_back(e.index); });
    f.h.advance(20);
    ASSERT_NE(f.h.platform().openAlert(), nullptr);
    f.app().alertHandler.showAlert("Wickora", "two", {"Yes", "No"},
                                   [&](const tessel::AlertEvent& e) { second.push_back(e.index); });
    f.h.advance(50);
    // Index 1000 marks an alert that was replaced and not answered. Real buttons count from 1,
    // which is why "No" reports 2 further down.
    EXPECT_EQ(first, std::vector<int>{1000});
    EXPECT_EQ(f.h.platform().openAlert(), nullptr);  // the second waits 100 ms
    // Together with the 50 ms above this makes 120, past the 100 ms wait.
    f.h.advance(70);
    ASSERT_NE(f.h.platform().openAlert(), nullptr);
    EXPECT_EQ(f.h.platform().openAlert()->message, "two");
    ASSERT_TRUE(f.h.platform().pressAlertButton("No"));
    f.h.advance(20);
    EXPECT_EQ(second, std::vector<int>{2});
    // The replaced alert's listener must not hear the answer given to the second one.
    EXPECT_EQ(first.size(), 1u);
}

TEST(ShowAlertHandler, TwoAlertsAskedInOneGoShowOnlyTheSecond) {
    UiFixture f;
    std::vector<int> first;
    f.app().alertHandler.showAlert("Wickora", "one", {"Ok"}, [&](const tessel::AlertEvent& e) { first.push_back(e.index); });
    f.app().alertHandler.showAlert("Wickora", "two", {"Ok"});
    f.h.advance(150);
    // The first alert never reached the platform, yet its listener is still told that it was
    // replaced, so a caller waiting for an answer is not left hanging.
    EXPECT_EQ(first, std::vector<int>{1000});
    int shown = 0;
    // Searches every alert the platform has shown, not only the open one, so a brief appearance
    // would be caught too.
    for (const auto& a : f.h.platform().alerts()) shown += a.message == "one";
    EXPECT_EQ(shown, 0);
    ASSERT_NE(f.h.platform().openAlert(), nullptr);
    EXPECT_EQ(f.h.platform().openAlert()->message, "two");
}

struct SwitchCase {
    const char* value;
    int state;
    bool soundOn;
};

class SoundSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SoundSwitch, SetStateTakesZeroOrOneAlsoAsText) {
    UiFixture f;
    auto& s = f.screen().add<OnOffButton>(f.app(), OnOffButtonOptions{.onImageFile = "assets/images/setting/btn_on.png",
                                                                      .offImageFile = "assets/images/setting/btn_off.png"});
    EXPECT_EQ(s.getState(), 1);
    // Passed as a std::string, so the text form of the state is what gets tested.
    s.setState(std::string(GetParam().value));
    EXPECT_EQ(s.getState(), GetParam().state);
    EXPECT_EQ(f.app().SOUND.getSound(), GetParam().soundOn);
}

// Only "0" turns the sound off. The switch starts at 1, so the rows "2" and "off" show that other
// text leaves it on.
INSTANTIATE_TEST_SUITE_P(Values, SoundSwitch,
                         ::testing::Values(SwitchCase{"0", 0, false}, SwitchCase{"1", 1, true}, SwitchCase{"2", 1, true},
                                           SwitchCase{"off", 1, true}));

TEST(SoundSwitch, ATouchEndingOnItFlipsSoundAndANewSwitchShowsTheStoredState) {
    UiFixture f;
    OnOffButtonOptions o{.onImageFile = "assets/images/setting/btn_on.png", .offImageFile = "assets/images/setting/btn_off.png"};
    auto& s = f.screen().add<OnOffButton>(f.app(), o);
    s.setPosition(160, 200);
    f.tap(160, 200);
    EXPECT_EQ(s.state, 0);
    EXPECT_FALSE(f.app().SOUND.getSound());
    // A switch in a new app starts at 1, so the 0 found here can only come from the sound setting
    // that the first switch changed.
    auto& again = f.screen().add<OnOffButton>(f.app(), o);
    EXPECT_EQ(again.state, 0);
}

}  // namespace
}  // namespace wickora::test
