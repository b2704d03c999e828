// Every registered screen, and the search overlay's animations, drawn frame after frame over the
// kept last frame must come out byte for byte like the same frame drawn whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "render/Renderer.h"
#include "search_fixture.h"

namespace wickora::test {
namespace {

// Draws each frame twice, over the kept buffer and whole, and counts the pixels that differ.
class RepaintCheck {
public:
    explicit RepaintCheck(tessel::Engine& engine) : engine_(engine), partial_(engine.directories()), whole_(engine.directories()) {
        whole_.setFullRepaint(true);
    }
    // Frames at growing steps, so transitions in, animations and settled screens all show.
    void frames(AppHarness& h, int count) {
        for (int i = 0; i < count; ++i) {
            h.advance(i < count / 2 ? 17 : 130);
            check();
        }
    }
    void check() {
        partial_.renderStage(engine_.stage(), kept_);
        partial_.betweenFrames(engine_.stage());  // as the window's loop does
        tessel::PixelBuffer reference;
        whole_.renderStage(engine_.stage(), reference);
        ASSERT_EQ(kept_.data.size(), reference.data.size());
        int differing = 0, x0 = reference.width, y0 = reference.height, x1 = -1, y1 = -1;
        for (int y = 0; y < reference.height; ++y)
            for (int x = 0; x < reference.width; ++x) {
                const auto offset = static_cast<std::size_t>(y * reference.stride + x * 4);
                if (std::memcmp(kept_.data.data() + offset, reference.data.data() + offset, 4) != 0) {
                    ++differing;
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
            }
        EXPECT_EQ(differing, 0) << "frame " << ++frame_ << ", pixels differ within (" << x0 << "," << y0 << ")-(" << x1
                                << "," << y1 << ")";
    }

private:
    tessel::Engine& engine_;
    tessel::Renderer partial_, whole_;
    tessel::PixelBuffer kept_;
    int frame_ = 0;
};

TEST(Repaint, EveryRegisteredSceneMatchesAWholeRepaint) {
    AppHarness probe;
    const auto names = probe.app->engine.scenes().sceneNames();
    ASSERT_FALSE(names.empty());
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        SearchHarness h;  // signed in, on the menu
        RepaintCheck check(h.app->engine);
        check.check();
        h.app->engine.scenes().gotoScene(name, tessel::SceneOptions{.effect = tessel::SceneEffect::Fade, .timeMs = 200});
        check.frames(h, 12);
    }
}

TEST(Repaint, SearchAndCountdownMatchAWholeRepaint) {
    SearchHarness h;
    RepaintCheck check(h.app->engine);
    h.startSearch();
    ASSERT_TRUE(h.transport().respondTo("/functions/joinRandomNewGame", result(matchRecord("m1", true, {{"isWaiting", true}}))));
    check.frames(h, 16);  // the doors and the waiting countdown
    tessel::NotificationEvent joined;
    joined.custom = {{"condition", "MatchJoined"}, {"matchId", "m1"}};
    h.platform().deliverPush(joined);
    h.advance(20);
    ASSERT_TRUE(h.transport().respondTo("/functions/matchOrDelete", result(matchRecord("m1"))));
    check.frames(h, 20);  // 3-2-1-GO
    // On through GO and the fade into the quiz, where the menu's picture fades from the screen.
    for (int i = 0; i < 80; ++i) {
        h.advance(50);
        check.check();
    }
    EXPECT_EQ(h.app->engine.scenes().currentSceneName(), "QuestionScreen");
}

// The doors and the cards are drawn between frames from the category choice on: a search that
// ends before the doors close (its cards never shown), then one that runs to its waiting overlay.
TEST(Repaint, DoorsAndCardsDrawnAheadMatchAWholeRepaint) {
    SearchHarness h;
    RepaintCheck check(h.app->engine);
    check.check();
    h.overlay().createRandomMatch();
    check.frames(h, 2);  // the category choice up, the work between frames done
    ASSERT_TRUE(h.platform().pressAlertButton("IPL"));
    check.frames(h, 4);
    ASSERT_TRUE(h.transport().respondTo("/functions/joinRandomNewGame", tessel::FakeReply{500, "{}"}));
    check.frames(h, 10);  // the doors open again
    if (h.platform().openAlert()) h.platform().pressAlertButton("OK");
    h.startSearch();
    ASSERT_TRUE(h.transport().respondTo("/functions/joinRandomNewGame", result(matchRecord("m2", true, {{"isWaiting", true}}))));
    check.frames(h, 16);
    EXPECT_EQ(h.countdown().substr(0, 3), "00:");
}

// The busy indicator's sheet is read between frames while a search may need it: a search whose
// join fails before the doors close lets it go, and a wait after it shows as drawn whole.
TEST(Repaint, BusyIndicatorReadAheadForASearchThenPlayedLaterMatchesAWholeRepaint) {
    SearchHarness h;
    RepaintCheck check(h.app->engine);
    check.check();
    h.startSearch();
    EXPECT_NE(h.app->activityIndicator.spinner().sprite(), nullptr);  // hidden, read ahead
    check.frames(h, 3);
    ASSERT_TRUE(h.transport().respondTo("/functions/joinRandomNewGame", tessel::FakeReply{500, "{}"}));
    check.frames(h, 10);  // the doors open again and the overlay hides
    if (h.platform().openAlert()) h.platform().pressAlertButton("OK");
    EXPECT_EQ(h.app->activityIndicator.spinner().sprite(), nullptr);
    h.app->activityIndicator.play({.enableText = true, .text = "Loading"});
    check.frames(h, 6);
    h.app->activityIndicator.stop();
    check.frames(h, 2);
}

}  // namespace
}  // namespace wickora::test
