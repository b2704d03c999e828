#pragma once
// Named scenes. A scene is created the first time it is entered (its factory runs), gets its
// events, and its view group is shown in the scene layer. Entering another scene discards the
// previous scene's view (its display objects and everything bound to them) and ends the
// previous scene's lifetime (its timers and tweens); with recycleOnSceneChange the scene object
// itself is destroyed too and re-created on the next entry.
//
// gotoScene, showOverlay and hideOverlay take effect on the next runtime step, never inside the
// call, so a scene may leave itself from its own button's listener. While an effect runs, touches
// on the scene layer are blocked.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Lifetime.h"
#include "display/Group.h"

namespace tessel {

class Engine;
class Runtime;
class SceneManager;
class Stage;

enum class SceneEffect { None, Fade, CrossFade, SlideLeft, SlideRight, FromRight, FromLeft };

struct SceneOptions {
    SceneEffect effect = SceneEffect::None;
    double timeMs = 500;
    nlohmann::json params = nlohmann::json::object();
    bool isModal = true;  // overlays: block touches to the scene below
};

struct SceneEvent {
    enum class Phase { Will, Did } phase = Phase::Will;
    nlohmann::json params = nlohmann::json::object();
};

class Scene {
public:
    virtual ~Scene() = default;
    // create runs before the first show of every entry, on a fresh empty view: build the view
    // there (with recycling on, the default, that is once per scene object).
    virtual void create(const SceneEvent&) {}
    virtual void show(const SceneEvent&) {}
    virtual void hide(const SceneEvent&) {}
    virtual void destroy() {}

    Group& view() { return *view_; }
    const std::string& name() const { return name_; }
    // Ends when the scene is left; bind the scene's timers and replies to it.
    const Lifetime& lifetime() const { return lifetime_; }
    SceneManager& manager() { return *manager_; }

private:
    friend class SceneManager;
    std::shared_ptr<Group> view_;
    std::string name_;
    Lifetime lifetime_;
    SceneManager* manager_ = nullptr;
};

using SceneFactory = std::function<std::unique_ptr<Scene>()>;

class SceneManager {
public:
    SceneManager(Runtime& runtime, Stage& stage);
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    void registerScene(const std::string& name, SceneFactory factory);
    bool hasScene(const std::string& name) const;
    std::vector<std::string> sceneNames() const;  // registered, in name order

    void gotoScene(const std::string& name, SceneOptions options = {});
    void showOverlay(const std::string& name, SceneOptions options = {});
    void hideOverlay(SceneEffect effect = SceneEffect::None, double timeMs = 0);
    Scene* overlay() const;

    std::string currentSceneName() const;
    std::string previousSceneName() const;  // "" when none
    Scene* currentScene() const;
    Scene* scene(const std::string& name) const;  // created and alive, or null
    void removeScene(const std::string& name);
    // Destroys every scene (the one on screen and the overlay too), forgets every registration
    // and drops scene changes not yet started. An app calls it before it goes away, since its
    // scenes and factories refer to it.
    void reset();

    // Discard scene objects (not only their views) on every scene change.
    void setRecycleOnSceneChange(bool on) { recycle_ = on; }
    bool isTransitioning() const;

    // The group in the stage's root that holds scene views (at the bottom of the root; objects
    // added to the root after it stay above every scene).
    Group& layer();

    Signal<const std::string&> onSceneEntered;  // after "did show"

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool recycle_ = true;
};

}  // namespace tessel
