#include "Question/Timer.h"

#include <algorithm>
#include <cmath>

#include "App.h"

namespace wickora {

namespace {
constexpr double kSecondMs = 1000;
constexpr int kSoundStartsAt = 19;  // one second into a default question
constexpr int kRedFrom = 5;
}  // namespace

std::string timerText(int secondsLeft) {
    return secondsLeft < 10 ? "0" + std::to_string(std::max(0, secondsLeft)) : std::to_string(secondsLeft);
}

Timer::Timer(App& app, TimerOptions options) : app_(app), options_(std::move(options)) {
    // A question record may carry any time: below one second would make a count without end,
    // and a step of 0 would divide by zero.
    options_.time = std::max(1, options_.time);
    options_.maxBonus = std::max(0, options_.maxBonus);
    secondsLeft_ = options_.time;
    step_ = options_.maxBonus > 0
                ? std::max(1, static_cast<int>(std::lround(static_cast<double>(options_.time) / options_.maxBonus)))
                : 1;
    id = "timer";
    auto& text = add<tessel::Text>(app_.engine.textMeasurer(), std::to_string(options_.time),
                                   tessel::TextStyle{.font = app_.FONT3, .fontSize = 32, .align = tessel::TextAlign::Center});
    text.setColor(tessel::Color::white());
    text.setPosition(0, 0);
    display_ = &text;
    if (!options_.manualStart) start();
}

Timer::~Timer() {
    count_.cancel();
    soundStop_.cancel();
}

void Timer::start() {
    if (started_) return;
    started_ = true;
    count_ = app_.engine.runtime().every(kSecondMs, options_.time, [this](const tessel::TimerEvent&) { tick(); },
                                         &lifetime());
}

void Timer::tick() {
    --secondsLeft_;
    display_->setText(timerText(secondsLeft_));
    if (secondsLeft_ <= kRedFrom && status_ != "red") {
        display_->setColor(kRed);
        status_ = "red";
    }
    if (secondsLeft_ == kSoundStartsAt) app_.SOUND.play("quizSound");
    if (secondsLeft_ <= 0) {
        count_ = {};
        if (options_.onComplete) options_.onComplete();
    }
}

int Timer::bonus() const {
    // The table stays within maxBonus also for times the step does not divide evenly (12 s: step 2).
    const int raw = static_cast<int>(std::ceil(static_cast<double>(std::max(0, secondsLeft_)) / step_));
    return std::min(raw, options_.maxBonus);
}

int Timer::cancelTimer() {
    started_ = true;  // an answered question never starts counting afterwards
    if (count_.isActive()) {
        count_.cancel();
        count_ = {};
        soundStop_ = app_.engine.runtime().after(
            kSecondMs, [this](const tessel::TimerEvent&) { app_.SOUND.stop("quizSound"); }, &lifetime());
    }
    return bonus();
}

void Timer::pause() {
    if (!count_.isActive() || count_.isPaused()) return;
    app_.SOUND.pause("quizSound");
    count_.pause();
}

void Timer::resume() {
    if (!count_.isActive() || !count_.isPaused()) return;
    app_.SOUND.resume("quizSound");
    count_.resume();
}

}  // namespace wickora
