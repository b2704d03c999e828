/*
 * Drives a SceneManager against a real stage and runtime, and checks the order of scene events,
 * what is freed on leaving a scene, and where touches land. Test scenes append their events to a
 * log shared through the fixture and count touches and constructions by name, so a test compares
 * plain strings and numbers. A requested change does nothing until the runtime steps, so tests
 * register scenes, ask for a change, then step or advance before they look. The later tests cover
 * fades, overlays, errors thrown in scene events and a full reset.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "display/Shapes.h"
#include "display_fixture.h"
#include "scene/SceneManager.h"

using namespace tessel;

namespace {

// A scene that logs its events and fills the screen with one touchable rectangle.
struct LoggingScene : Scene {
    std::vector<std::string>& log;
    // Points at the fixture's counter for this scene's name, so the count outlives the scene and
    // carries on if the scene is built again.
    int* touches;
    std::function<void(LoggingScene&)> onCreate;
    LoggingScene(std::vector<std::string>& l, int* t) : log(l), touches(t) {}
    void create(const SceneEvent& e) override {
        // Params are added to the entry only when "n" is present: n = 7 on scene A logs
        // "A:create:7", without it "A:create".
        log.push_back(name() + ":create" + (e.params.contains("n") ? ":" + e.params["n"].dump() : ""));
        // The one child a plain scene has; tests rely on this through child(0) and numChildren()
        // == 1. Anchored at its top left, it reaches from (0, 0) to (320, 480), so taps at (50,
        // 300) or (100, 100) hit it.
        auto& r = view().add<Rect>(320, 480);
        r.setAnchor(0, 0);
        r.addTouchListener([this](const TouchEvent& ev) {
            if (ev.phase == TouchPhase::Began) ++*touches;
            return true;
        });
        // Runs last, so whatever the hook adds lies above the rectangle, and a hook that throws
        // does so after the create event is logged.
        if (onCreate) onCreate(*this);
    }
    void show(const SceneEvent& e) override {
        log.push_back(name() + (e.phase == SceneEvent::Phase::Will ? ":willShow" : ":didShow"));
    }
    void hide(const SceneEvent& e) override {
        log.push_back(name() + (e.phase == SceneEvent::Phase::Will ? ":willHide" : ":didHide"));
    }
    void destroy() override { log.push_back(name() + ":destroy"); }
};

struct Scenes : ::testing::Test, tessel::testing::StageWorld {
    std::vector<std::string> log;
    std::map<std::string, int> touches, made;
    SceneManager scenes{runtime, stage};  // after what its scenes write to

    void add(const std::string& name, std::function<void(LoggingScene&)> onCreate = {}) {
        // The factory copies the name and hook because it runs later, when the change is carried
        // out. The count in made therefore tells how many scene objects were built, not how many
        // times a scene was entered.
        scenes.registerScene(name, [this, name, onCreate] {
            ++made[name];
            // The address stays good while other names are added, since a std::map does not move
            // its entries on insertion.
            auto s = std::make_unique<LoggingScene>(log, &touches[name]);
            s->onCreate = onCreate;
            return s;
        });
    }
    SceneOptions fade(double ms) {
        SceneOptions o;
        o.effect = SceneEffect::Fade;
        o.timeMs = ms;
        return o;
    }
};

TEST_F(Scenes, GotoTakesEffectOnTheNextStepWithItsEventsInOrder) {
    add("A");
    SceneOptions o;
    o.params = {{"n", 7}};
    scenes.gotoScene("A", o);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(scenes.currentSceneName(), "");
    runtime.step();
    EXPECT_EQ(log, (std::vector<std::string>{"A:create:7", "A:willShow", "A:didShow"}));
    EXPECT_EQ(scenes.currentSceneName(), "A");
    EXPECT_EQ(scenes.previousSceneName(), "");
}

TEST_F(Scenes, LeavingASceneDiscardsItsViewTimersAndObject) {
    add("A");
    add("B");
    int timerFired = 0, objectTimerFired = 0;
    // A weak pointer does not keep the view alive, so its expiry shows that nothing else holds the
    // view either.
    std::weak_ptr<DisplayObject> aView;
    scenes.gotoScene("A");
    runtime.step();
    Scene* a = scenes.currentScene();
    aView = a->view().weak();
    // Both timers fall due at 500 ms, well inside the 1000 ms advanced below. They stay at zero
    // only because the lifetimes they are tied to, the scene's and its rectangle's, end first.
    runtime.after(500, [&](const TimerEvent&) { ++timerFired; }, &a->lifetime());
    runtime.after(500, [&](const TimerEvent&) { ++objectTimerFired; }, &a->view().child(0).lifetime());
    // Drops A's entry events so that the comparison covers the change to B alone.
    log.clear();
    scenes.gotoScene("B");
    advance(1000);
    EXPECT_EQ(log, (std::vector<std::string>{"A:willHide", "B:create", "B:willShow", "A:didHide", "A:destroy", "B:didShow"}));
    EXPECT_TRUE(aView.expired());
    EXPECT_EQ(timerFired, 0);
    EXPECT_EQ(objectTimerFired, 0);
    EXPECT_EQ(scenes.scene("A"), nullptr);
    EXPECT_EQ(scenes.previousSceneName(), "A");

    scenes.gotoScene("A");
    advance(50);
    EXPECT_EQ(made["A"], 2);  // re-created on entry
}

TEST_F(Scenes, WithoutRecyclingTheSceneObjectStaysButItsViewIsRebuilt) {
    scenes.setRecycleOnSceneChange(false);
    add("A");
    add("B");
    scenes.gotoScene("A");
    runtime.step();
    scenes.gotoScene("B");
    runtime.step();
    ASSERT_NE(scenes.scene("A"), nullptr);
    EXPECT_EQ(scenes.scene("A")->view().numChildren(), 0);
    scenes.gotoScene("A");
    runtime.step();
    // Still one construction, yet the view has its child again: create ran a second time on the
    // same object, so a kept scene must be able to fill its view anew.
    EXPECT_EQ(made["A"], 1);
    EXPECT_EQ(scenes.scene("A")->view().numChildren(), 1);
}

TEST_F(Scenes, AFadeTweensAlphaAndBlocksTouchesWhileItRuns) {
    add("A");
    add("B");
    scenes.gotoScene("A");
    runtime.step();
    scenes.gotoScene("B", fade(400));
    // The 400 ms cover both halves: at 100 ms A is fading out and B is still at 0, at 300 ms B is
    // partly in, and at 500 ms the fade is over.
    advance(100);
    EXPECT_TRUE(scenes.isTransitioning());
    Scene* b = scenes.scene("B");
    ASSERT_NE(b, nullptr);
    EXPECT_LT(scenes.scene("A")->view().alpha(), 1);
    EXPECT_DOUBLE_EQ(b->view().alpha(), 0);  // fades in during the second half
    stage.tapContent(100, 100);
    EXPECT_EQ(touches["A"] + touches["B"], 0);
    advance(200);
    EXPECT_GT(b->view().alpha(), 0);
    advance(200);
    EXPECT_FALSE(scenes.isTransitioning());
    EXPECT_DOUBLE_EQ(b->view().alpha(), 1);
    stage.tapContent(100, 100);
    EXPECT_EQ(touches["B"], 1);
}

TEST_F(Scenes, ANewChangeDuringAFadeFinishesTheRunningOneFirst) {
    add("A");
    add("B");
    add("C");
    scenes.gotoScene("A");
    runtime.step();
    scenes.gotoScene("B", fade(400));
    advance(50);
    // Asked for 50 ms into a 400 ms fade. B still counts as entered, so it becomes the previous
    // scene, and both A and B are gone once C is up.
    scenes.gotoScene("C");
    advance(50);
    EXPECT_EQ(scenes.currentSceneName(), "C");
    EXPECT_EQ(scenes.previousSceneName(), "B");
    EXPECT_EQ(scenes.scene("A"), nullptr);
    EXPECT_EQ(scenes.scene("B"), nullptr);
    EXPECT_EQ(scenes.layer().numChildren(), 1);
}

TEST_F(Scenes, AModalOverlayBlocksTheSceneBelowUntilItIsHidden) {
    add("A");
    // The overlay covers only the top half.
    scenes.registerScene("O", [this] {
        struct Overlay : Scene {
            Scenes& t;
            explicit Overlay(Scenes& s) : t(s) {}
            void create(const SceneEvent&) override {
                auto& r = view().add<Rect>(320, 100);
                r.setAnchor(0, 0);
                r.addTouchListener([this](const TouchEvent& e) {
                    if (e.phase == TouchPhase::Began) ++t.touches["O"];
                    return true;
                });
            }
            void hide(const SceneEvent& e) override {
                // Logs only the second hide phase, so the last log entry shows that hiding ran to
                // its end.
                if (e.phase == SceneEvent::Phase::Did) t.log.push_back("O:didHide");
            }
        };
        return std::make_unique<Overlay>(*this);
    });
    scenes.gotoScene("A");
    runtime.step();
    scenes.showOverlay("O");
    runtime.step();
    ASSERT_NE(scenes.overlay(), nullptr);
    EXPECT_EQ(scenes.currentSceneName(), "A");
    stage.tapContent(50, 50);
    // Below the overlay's 100 units of height, so only A's rectangle lies here; A's count staying
    // at 0 shows that the modal overlay blocks touches even where it draws nothing.
    stage.tapContent(50, 300);
    EXPECT_EQ(touches["O"], 1);
    EXPECT_EQ(touches["A"], 0);
    scenes.hideOverlay();
    runtime.step();
    EXPECT_EQ(scenes.overlay(), nullptr);
    EXPECT_EQ(log.back(), "O:didHide");
    stage.tapContent(50, 300);
    EXPECT_EQ(touches["A"], 1);
}

TEST_F(Scenes, ANonModalOverlayLetsTouchesThrough) {
    add("A");
    scenes.registerScene("O", [] { return std::make_unique<Scene>(); });
    scenes.gotoScene("A");
    SceneOptions o;
    o.isModal = false;
    scenes.showOverlay("O", o);
    // One step carries out both the scene change and the overlay asked for after it.
    runtime.step();
    stage.tapContent(50, 300);
    EXPECT_EQ(touches["A"], 1);
}

TEST_F(Scenes, ASceneMayLeaveItselfFromItsOwnButton) {
    add("A", [this](LoggingScene& s) {
        auto& button = s.view().add<Rect>(20, 20);
        button.setPosition(10, 10);
        button.addTapListener([&s](const TapEvent&) {
            // The change waits for the next step, so the scene and this button are still alive
            // when the listener returns. B need only be registered by the time of the tap.
            s.manager().gotoScene("B");
            return true;
        });
    });
    add("B");
    scenes.gotoScene("A");
    runtime.step();
    stage.tapContent(10, 10);
    runtime.step();
    EXPECT_EQ(scenes.currentSceneName(), "B");
}

TEST_F(Scenes, ObjectsAddedToTheRootStayAboveEveryScene) {
    auto& top = stage.root().add<Rect>(320, 480);
    top.setAnchor(0, 0);
    top.addTouchListener([](const TouchEvent&) { return true; });
    add("A");
    scenes.gotoScene("A");
    runtime.step();
    EXPECT_EQ(stage.hitTest(10, 10), &top);
    // Index 0 is the back of the root's drawing order, so the scene layer stays beneath what is
    // added to the root, even when a scene is shown later.
    EXPECT_EQ(stage.root().indexOf(scenes.layer()), 0);
}

TEST_F(Scenes, UnknownScenesAreRefusedWithTheirName) {
    try {
        scenes.gotoScene("Nowhere");
        // Reached only if nothing was thrown; the refusal has to come from the call itself, as no
        // step is run.
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("Nowhere"), std::string::npos);
    }
}

TEST_F(Scenes, AnExceptionInASceneEventIsReportedAndTheChangeCompletes) {
    std::vector<std::string> errors;
    runtime.onUnhandledError.connect([&](const UnhandledError& e) { errors.push_back(e.where + ":" + e.message); });
    add("A", [](LoggingScene&) { throw std::runtime_error("broken create"); });
    scenes.gotoScene("A");
    runtime.step();
    EXPECT_EQ(scenes.currentSceneName(), "A");
    // The one entry joins where the error arose, "scene", with the exception's message.
    EXPECT_EQ(errors, (std::vector<std::string>{"scene:broken create"}));
}

}  // namespace

TEST_F(Scenes, ResetDestroysTheSceneOnScreenAndDropsChangesNotStarted) {
    add("a");
    add("b");
    scenes.gotoScene("a");
    runtime.step();
    int fired = 0;
    // Due at 10 ms, within the 100 ms advanced after the reset, so it would fire if the scene's
    // lifetime had not ended.
    runtime.after(10, [&](const TimerEvent&) { ++fired; }, &scenes.currentScene()->lifetime());
    scenes.gotoScene("b");  // asked for, not started
    scenes.reset();
    runtime.advance(100);
    EXPECT_EQ(fired, 0);
    // B's factory was never called, so the pending change was dropped and not merely undone.
    EXPECT_EQ(made["b"], 0);
    EXPECT_EQ(scenes.currentScene(), nullptr);
    EXPECT_FALSE(scenes.hasScene("a"));
    EXPECT_EQ(scenes.layer().numChildren(), 0);
    EXPECT_NE(std::find(log.begin(), log.end(), "a:destroy"), log.end());
}
