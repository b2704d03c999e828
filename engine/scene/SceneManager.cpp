/*
 * Switches the screen between registered scenes and lays at most one overlay over the current one,
 * with optional fades and slides. A request to go to a scene, or to show or hide an overlay, is
 * deferred. When it runs, it first completes the effect still running, then builds or reuses the
 * scene, sends its events and hands the views to play(). That starts the tweens, lays a
 * touch-blocking cover and stores the rest of the change in `finish`, run by a timer or by the
 * next change, whichever comes first. Scenes are tracked by name and looked up again at each step,
 * since one can be destroyed while an effect runs.
 */
#include "scene/SceneManager.h"

#include <stdexcept>

#include "display/Stage.h"
#include "core/Runtime.h"
#include "display/Shapes.h"
#include "display/Stage.h"

namespace tessel {

namespace {
// A clear full-screen rectangle that swallows every touch and tap reaching it.
std::shared_ptr<Rect> makeCover(const Stage& stage) {
    auto r = std::make_shared<Rect>(stage.contentWidth(), stage.contentHeight());
    r->setAnchor(0, 0);
    r->setFill(Color::clear());
    r->setAlpha(0);
    // Alpha 0 leaves nothing to see, so the cover is marked hit-testable explicitly to go on
    // receiving touches.
    r->setHitTestable(true);
    r->addTouchListener([](const TouchEvent&) { return true; });
    r->addTapListener([](const TapEvent&) { return true; });
    return r;
}
}  // namespace

struct SceneManager::Impl {
    SceneManager& self;
    Runtime& rt;
    Stage& stage;
    std::shared_ptr<Group> layer = std::make_shared<Group>();
    // `scene` stays null until the name is first entered, and becomes null again when the scene is
    // recycled or removed. The factory outlives it, so the name can be entered anew.
    struct Entry {
        SceneFactory factory;
        std::unique_ptr<Scene> scene;
    };
    std::map<std::string, Entry> entries;
    std::string current, previous, overlay;
    std::shared_ptr<Rect> modalCover;  // under a modal overlay
    std::shared_ptr<Rect> blocker;     // over everything while an effect runs
    // Raised at the request and lowered when the deferred call starts, so isTransitioning() is
    // already true in between.
    int pending = 0;                   // changes asked for, not yet started
    // The effect running now: its tweens and what completes it.
    std::vector<TransitionHandle> tweens;
    // Set exactly while an effect runs: play() fills it, finishRunning() and reset() empty it.
    // isTransitioning() relies on this.
    std::function<void()> finish;
    TimerHandle finishTimer;
    // Ties the deferred changes and the finish timer to this manager; their callbacks use `this`.
    Lifetime life;

    Impl(SceneManager& s, Runtime& r, Stage& st) : self(s), rt(r), stage(st) {}

    void guarded(const std::function<void()>& fn) { rt.runGuarded("scene", fn); }

    // Builds the scene on first use, gives it a view and sends create. A scene kept from an
    // earlier visit skips the factory but still gets create again, because its old view was
    // dropped by discard(). The name must be in `entries`, or at() throws.
    Scene& enter(const std::string& name, const nlohmann::json& params, int layerIndex) {
        auto& e = entries.at(name);
        if (!e.scene) {
            auto made = e.factory();
            if (!made) throw std::runtime_error("the factory of scene \"" + name + "\" made no scene");
            made->name_ = name;
            made->manager_ = &self;
            e.scene = std::move(made);
        }
        Scene& s = *e.scene;
        s.view_ = std::make_shared<Group>();
        // The view is in the layer before create runs, so what create adds to it is already part
        // of the display tree.
        layer->insert(s.view_, layerIndex);
        guarded([&] { s.create(SceneEvent{SceneEvent::Phase::Will, params}); });
        return s;
    }

    // Takes a scene's view off the screen and ends everything bound to the scene.
    void discard(const std::string& name) {
        auto it = entries.find(name);
        if (it == entries.end() || !it->second.scene) return;
        Scene& s = *it->second.scene;
        if (s.view_) s.view_->removeSelf();
        // A scene that is kept holds an empty group instead of its old content, which can then be
        // freed; view_ is never left null here.
        s.view_ = std::make_shared<Group>();
        s.lifetime_.reset();
        if (self.recycle_) {
            guarded([&] { s.destroy(); });
            it->second.scene.reset();
        }
    }

    Scene* find(const std::string& name) const {
        auto it = entries.find(name);
        return it == entries.end() ? nullptr : it->second.scene.get();
    }

    // Completes a running effect at once (a new change arrived before it ended).
    void finishRunning() {
        if (!finish) return;
        // Moved out and cleared before the call, so isTransitioning() no longer counts this effect
        // while its completion code runs, and the closure being run does not live in a member that
        // could be reassigned under it.
        auto f = std::move(finish);
        finish = nullptr;
        f();
    }

    // Must follow the insertion of the entering view, so that the cover goes in after it. One
    // cover is made on first need and reused.
    void block() {
        if (!blocker) blocker = makeCover(stage);
        layer->insert(blocker);
    }
    void unblock() {
        if (blocker) blocker->removeSelf();
    }

    void fade(const std::shared_ptr<Group>& view, double to, double timeMs, double delayMs = 0) {
        TweenSpec tweenSpec;
        tweenSpec.timeMs = timeMs;
        tweenSpec.delayMs = delayMs;
        tweenSpec.alpha = to;
        tweens.push_back(stage.transitions().to(view, tweenSpec));
    }
    void slide(const std::shared_ptr<Group>& view, double fromX, double toX, double timeMs) {
        // Placed at once rather than by the tween, so an entering view does not show at its final
        // place first.
        view->setX(fromX);
        TweenSpec tweenSpec;
        tweenSpec.timeMs = timeMs;
        tweenSpec.x = toX;
        tweenSpec.easing = easing::outQuad;
        tweens.push_back(stage.transitions().to(view, tweenSpec));
    }

    // Runs the effect between the leaving view (may be null) and the entering one (may be null),
    // then done(). Without an effect done() runs at once.
    void play(SceneEffect effect, double timeMs, const std::shared_ptr<Group>& leaving,
              const std::shared_ptr<Group>& entering, std::function<void()> done) {
        if (effect == SceneEffect::None || timeMs <= 0) {
            done();
            return;
        }
        double w = stage.contentWidth();
        switch (effect) {
            case SceneEffect::Fade:
                // Out, then in, each in half the time. While the leaving scene fades out, the
                // renderer draws the entering one's picture between frames; that picture also
                // serves the first frame it is opaque. The mark goes with the view.
                if (entering) entering->setAlpha(0);
                if (entering && leaving) entering->setLayerDrawnAhead(true);
                if (leaving) fade(leaving, 0, timeMs / 2);
                // With 500 ms and a leaving view, that one fades during 0-250 and this one during
                // 250-500. With nothing leaving there is no delay.
                if (entering) fade(entering, 1, timeMs / 2, leaving ? timeMs / 2 : 0);
                break;
            case SceneEffect::CrossFade:
                if (entering) entering->setAlpha(0);
                if (leaving) fade(leaving, 0, timeMs);
                if (entering) fade(entering, 1, timeMs);
                break;
            case SceneEffect::SlideLeft:
            case SceneEffect::SlideRight: {
                double dir = effect == SceneEffect::SlideLeft ? -1 : 1;
                // For SlideLeft at width 320, the leaving view goes from 0 to -320 while the
                // entering one goes from 320 to 0, so they move edge to edge.
                if (leaving) slide(leaving, 0, dir * w, timeMs);
                if (entering) slide(entering, -dir * w, 0, timeMs);
                break;
            }
            case SceneEffect::FromRight:
            case SceneEffect::FromLeft: {
                double dir = effect == SceneEffect::FromRight ? 1 : -1;
                // Only one view moves. FromRight at width 320 brings the entering view from 320 to
                // 0 over a leaving view that stays still; with nothing entering, as when an
                // overlay closes, the leaving view goes from 0 to 320, back out on the same side.
                if (entering) slide(entering, dir * w, 0, timeMs);
                else if (leaving) slide(leaving, 0, dir * w, timeMs);
                break;
            }
            case SceneEffect::None: break;
        }
        block();
        // Captures the views by shared pointer, so they last until the effect completes even if
        // their scene is destroyed meanwhile.
        finish = [this, leaving, entering, done = std::move(done)] {
            finishTimer.cancel();
            for (auto& t : tweens) t.cancel();
            tweens.clear();
            unblock();
            if (entering) {
                // When a new change cuts the effect short, the tweens stop midway; this puts the
                // entering view where they would have ended.
                entering->setAlpha(1);
                entering->setX(0);
            }
            done();
        };
        // The effect ends when its last tween would: one timer, bound to the manager.
        finishTimer = rt.after(timeMs, [this](const TimerEvent&) { finishRunning(); }, &life);
    }

    // Callers run finishRunning() first, since play() overwrites `finish`. The overlay's name
    // stays set until the effect is done, so overlay() still returns the closing scene meanwhile.
    // With SceneEffect::None everything, discard included, happens before this returns.
    void closeOverlay(SceneEffect effect, double timeMs) {
        Scene* ov = find(overlay);
        if (!ov) {
            overlay.clear();
            return;
        }
        std::string name = overlay;
        guarded([&] { ov->hide(SceneEvent{SceneEvent::Phase::Will, nlohmann::json::object()}); });
        play(effect, timeMs, ov->view_, nullptr, [this, name] {
            if (Scene* s = find(name)) guarded([&] { s->hide(SceneEvent{SceneEvent::Phase::Did, nlohmann::json::object()}); });
            if (modalCover) modalCover->removeSelf();
            if (overlay == name) overlay.clear();
            discard(name);
        });
    }

    void gotoNow(const std::string& name, const SceneOptions& opts) {
        finishRunning();
        // Going to the current scene sends no events and ignores the new params, though a running
        // effect has already been completed.
        if (name == current && find(name)) return;  // already there
        // Closed without an effect, so it is gone before the new scene enters. This also lets the
        // overlay's own scene become the current one: it is discarded first, then entered afresh.
        if (!overlay.empty()) {
            closeOverlay(SceneEffect::None, 0);
        }
        std::string leavingName = current;
        Scene* leaving = find(leavingName);
        // Its picture is not wanted while it fades out (see play).
        if (leaving && leaving->view_) leaving->view_->setLayerDrawnAhead(false);
        if (leaving) guarded([&] { leaving->hide(SceneEvent{SceneEvent::Phase::Will, nlohmann::json::object()}); });
        Scene& next = enter(name, opts.params, -1);
        guarded([&] { next.show(SceneEvent{SceneEvent::Phase::Will, opts.params}); });
        // Changed before the effect starts, so during it the entering scene already counts as
        // current. The create and show Will handlers above still see the old names.
        previous = leavingName;
        current = name;
        auto params = opts.params;
        play(opts.effect, opts.timeMs, leaving ? leaving->view_ : nullptr, next.view_, [this, leavingName, name, params] {
            // Looked up by name because removeScene() accepts the leaving scene during the effect,
            // as it is no longer current; the earlier pointer would then dangle and the Did event
            // is skipped.
            if (Scene* old = find(leavingName); old && leavingName != current) {
                guarded([&] { old->hide(SceneEvent{SceneEvent::Phase::Did, nlohmann::json::object()}); });
                discard(leavingName);
            }
            if (Scene* s = find(name); s && name == current) {
                guarded([&] { s->show(SceneEvent{SceneEvent::Phase::Did, params}); });
                guarded([&] { self.onSceneEntered.emit(name); });
            }
        });
    }

    void showOverlayNow(const std::string& name, const SceneOptions& opts) {
        finishRunning();
        if (name == current) return;
        if (!overlay.empty()) closeOverlay(SceneEffect::None, 0);
        if (opts.isModal) {
            if (!modalCover) modalCover = makeCover(stage);
            // Inserted before enter() adds the overlay's view, so it covers the current scene but
            // not the overlay.
            layer->insert(modalCover);
        }
        Scene& ov = enter(name, opts.params, -1);
        overlay = name;
        guarded([&] { ov.show(SceneEvent{SceneEvent::Phase::Will, opts.params}); });
        auto params = opts.params;
        play(opts.effect, opts.timeMs, nullptr, ov.view_, [this, name, params] {
            if (Scene* s = find(name); s && overlay == name)
                guarded([&] { s->show(SceneEvent{SceneEvent::Phase::Did, params}); });
        });
    }
};

SceneManager::SceneManager(Runtime& runtime, Stage& stage) : impl_(std::make_unique<Impl>(*this, runtime, stage)) {
    stage.root().insert(impl_->layer, 0);
}

// Scenes are destroyed in the body, while impl_ is still alive, so a destroy handler can still
// reach the manager.
SceneManager::~SceneManager() {
    for (auto& [name, e] : impl_->entries) {
        if (!e.scene) continue;
        if (e.scene->view_) e.scene->view_->removeSelf();
        impl_->guarded([scene = e.scene.get()] { scene->destroy(); });
        e.scene.reset();
    }
    impl_->layer->removeSelf();
}

void SceneManager::registerScene(const std::string& name, SceneFactory factory) {
    if (!factory) throw std::invalid_argument("registerScene: scene \"" + name + "\" needs a factory");
    // Registering a name again replaces only the factory; a scene already built stays in use until
    // it is recycled or removed.
    impl_->entries[name].factory = std::move(factory);
}

bool SceneManager::hasScene(const std::string& name) const { return impl_->entries.count(name) > 0; }

// Names come sorted, following the map's order.
std::vector<std::string> SceneManager::sceneNames() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : impl_->entries)
        if (entry.factory) names.push_back(name);
    return names;
}

namespace {
// Checked at the request, so a wrong name throws to the caller and not later inside the deferred
// call.
void requireScene(const SceneManager& m, const std::string& name) {
    if (!m.hasScene(name)) throw std::invalid_argument("no scene is registered under the name \"" + name + "\"");
}
}  // namespace

void SceneManager::gotoScene(const std::string& name, SceneOptions options) {
    requireScene(*this, name);
    ++impl_->pending;
    impl_->rt.defer([this, name, options = std::move(options)] {
        --impl_->pending;
        impl_->gotoNow(name, options);
    }, &impl_->life);
}

void SceneManager::showOverlay(const std::string& name, SceneOptions options) {
    requireScene(*this, name);
    ++impl_->pending;
    impl_->rt.defer([this, name, options = std::move(options)] {
        --impl_->pending;
        impl_->showOverlayNow(name, options);
    }, &impl_->life);
}

void SceneManager::hideOverlay(SceneEffect effect, double timeMs) {
    ++impl_->pending;
    impl_->rt.defer([this, effect, timeMs] {
        --impl_->pending;
        // An overlay still being shown gets its show Did event here, before its hide Will.
        impl_->finishRunning();
        impl_->closeOverlay(effect, timeMs);
    }, &impl_->life);
}

Scene* SceneManager::overlay() const { return impl_->find(impl_->overlay); }
std::string SceneManager::currentSceneName() const { return impl_->current; }
std::string SceneManager::previousSceneName() const { return impl_->previous; }
Scene* SceneManager::currentScene() const { return impl_->find(impl_->current); }
Scene* SceneManager::scene(const std::string& name) const { return impl_->find(name); }

// Destroys the built scene but keeps its registration, so hasScene() stays true and the next visit
// calls the factory again.
void SceneManager::removeScene(const std::string& name) {
    // The scene on screen stays; leave it first.
    if (name == impl_->current || name == impl_->overlay) return;
    auto it = impl_->entries.find(name);
    if (it == impl_->entries.end() || !it->second.scene) return;
    Scene& s = *it->second.scene;
    if (s.view_) s.view_->removeSelf();
    impl_->guarded([&] { s.destroy(); });
    it->second.scene.reset();
}

void SceneManager::reset() {
    impl_->life.reset();  // changes asked for but not started
    // The dropped calls will not lower the count themselves.
    impl_->pending = 0;
    for (auto& t : impl_->tweens) t.cancel();
    impl_->tweens.clear();
    impl_->finishTimer.cancel();
    // Dropped without being run, so the interrupted change sends no Did events and no
    // onSceneEntered.
    impl_->finish = nullptr;
    if (impl_->modalCover) impl_->modalCover->removeSelf();
    if (impl_->blocker) impl_->blocker->removeSelf();
    for (auto& [name, e] : impl_->entries) {
        if (!e.scene) continue;
        if (e.scene->view_) e.scene->view_->removeSelf();
        e.scene->lifetime_.reset();
        impl_->guarded([scene = e.scene.get()] { scene->destroy(); });
        e.scene.reset();
    }
    // Factories go too: scenes must be registered again before gotoScene() or showOverlay()
    // accepts their names.
    impl_->entries.clear();
    impl_->current.clear();
    impl_->previous.clear();
    impl_->overlay.clear();
}

bool SceneManager::isTransitioning() const { return impl_->pending > 0 || static_cast<bool>(impl_->finish); }

Group& SceneManager::layer() { return *impl_->layer; }

}  // namespace tessel
