/*
 * A timer ticks four times; each tick writes the next text and starts a grow tween, whose
 * completion starts the fade. The last fade, begun by "GO", ends the chain and calls the owner's
 * callback. Since pop and fade take 800 of the 1000 ms between ticks, a text is normally gone
 * before the next appears.
 */
#include "Question/Counter.h"

#include "App.h"

namespace wickora {

namespace {
// One more than the starting value of counter_, because 0 is shown as "GO"; with fewer ticks
// onComplete would not be reached.
constexpr int kSteps = 4;  // 3, 2, 1, GO
constexpr double kStartScale = 0.01;
}  // namespace

Counter::Counter(App& app, CounterOptions options) : app_(app), options_(std::move(options)) {
    auto& text = add<tessel::Text>(app_.engine.textMeasurer(), 
        "", tessel::TextStyle{.font = app_.FONT3, .fontSize = 64, .align = tessel::TextAlign::Center});
    text.setColor(tessel::Color::white());
    text.setScale(kStartScale, kStartScale);
    display_ = &text;
    timer_ = app_.engine.runtime().every(kStepMs, kSteps, [this](const tessel::TimerEvent&) { step(); }, &lifetime());
}

Counter::~Counter() { timer_.cancel(); }

void Counter::step() {
    if (counter_ == 3) app_.SOUND.play("quizCounter");
    display_->setText(counter_ > 0 ? std::to_string(counter_) : "GO");
    popIn(counter_ == 0);
    --counter_;
}

void Counter::popIn(bool last) {
    auto& transitions = app_.engine.transitions();
    // Clears any tween left from the previous text; alpha is then restored because the fade ended
    // at 0.
    transitions.cancel(*display_);
    display_->setAlpha(1);
    auto target = display_->shared<tessel::DisplayObject>();
    tessel::TweenSpec grow;
    grow.timeMs = kPopMs;
    grow.easing = tessel::easing::outElastic;
    grow.xScale = 1;
    grow.yScale = 1;
    grow.onComplete = [this, last] {
        tessel::TweenSpec fade;
        fade.timeMs = kPopMs;
        fade.alpha = 0;
        fade.xScale = 0;
        fade.yScale = 0;
        if (last) {
            fade.onComplete = [this] {
                if (completed_) return;
                completed_ = true;
                if (options_.onComplete) options_.onComplete();
            };
        }
        app_.engine.transitions().to(display_->shared<tessel::DisplayObject>(), fade);
    };
    transitions.to(target, grow);
}

}  // namespace wickora
