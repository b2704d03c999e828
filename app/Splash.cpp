/*
 * Puts up the background when the scene is created, then runs a chain of timed steps once it is on
 * screen. The completion callback of one step starts the next: the half picture slides, the logo
 * fades in, a timer runs, and openMenu starts the music and changes scene. The waits add up as 500
 * + 400 + 600 + 500 = 2000 ms.
 */
#include "Splash.h"

#include "App.h"
#include "display/Image.h"

namespace wickora {

void Splash::create(const tessel::SceneEvent&) {
    auto& background = view().add<tessel::Image>(app_.engine.directories(), "assets/images/Splash/splash_bg.png",
                                                 tessel::BaseDir::Resource, app_._W, app_._H);
    background.setPosition(app_._w, app_._h);
}

void Splash::show(const tessel::SceneEvent& event) {
    // The event comes in more than one phase; without this check the pictures would be added and
    // the chain started again for another one.
    if (event.phase != tessel::SceneEvent::Phase::Did) return;
    auto& dirs = app_.engine.directories();
    auto& half = view().add<tessel::Image>(dirs, "assets/images/Splash/half_bg.png", tessel::BaseDir::Resource,
                                           app_._W, kHalfHeight);
    half.setAnchor(0.5, 1);  // resting with its lower edge on the top edge, just out of sight
    half.setPosition(app_._w, 0);
    auto& logo = view().add<tessel::Image>(dirs, "assets/images/splash_logo.png", tessel::BaseDir::Resource, 215, 157);
    logo.setPosition(app_._w, kHalfHeight * 0.4);
    logo.setAlpha(0);

    auto& transitions = app_.engine.transitions();
    // Held weakly, so the callback below can tell whether the logo still exists when the slide
    // ends.
    std::weak_ptr<tessel::DisplayObject> logoRef = logo.weak();
    // With the lower edge as anchor, moving y from 0 to 317, the picture's own height, brings its
    // upper edge exactly to the top of the screen.
    transitions.to(half.shared(),
               tessel::TweenSpec{.timeMs = kSlideMs,
                                 .delayMs = kSlideDelayMs,
                                 .easing = tessel::easing::outCubic,
                                 .y = kHalfHeight,
                                 .onComplete = [this, logoRef] {
                                     auto l = logoRef.lock();
                                     // With the logo gone the chain stops here, and the menu is
                                     // not opened from it.
                                     if (!l) return;
                                     app_.engine.transitions().to(
                                         l, tessel::TweenSpec{.timeMs = kLogoFadeMs,
                                                              .easing = tessel::easing::inSine,
                                                              .alpha = 1,
                                                              .onComplete = [this] {
                                                                  // The callback uses `this`, so the timer is tied to
                                                                  // the scene's lifetime.
                                                                  app_.engine.runtime().after(
                                                                      kMenuDelayMs, [this](const tessel::TimerEvent&) { openMenu(); },
                                                                      &lifetime());
                                                              }});
                                 }});
}

void Splash::openMenu() {
    app_.SOUND.play("bgmusic");
    app_.engine.scenes().gotoScene("MenuScene", tessel::SceneOptions{.effect = tessel::SceneEffect::Fade,
                                                                     .timeMs = 150,
                                                                     .params = {{"credentialScreen", "splash"}}});
}

}  // namespace wickora
