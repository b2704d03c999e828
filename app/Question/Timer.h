#pragma once
// The question timer of a match: counts the seconds left down once a second in the digital
// font, ticks "quizSound" under the count, turns red at 5 seconds, reports the timeout, and turns
// the seconds left into the time bonus when the question is answered.
#include <functional>
#include <string>

#include "core/Timer.h"
#include "display/Group.h"
#include "display/Text.h"

namespace wickora {

class App;

struct TimerOptions {
    int time = 20;           // seconds allowed
    int maxBonus = 5;        // largest time bonus
    bool manualStart = false;  // true: the caller starts the count
    std::function<void()> onComplete;  // the time ran out
};

// The display group (id "timer"); its text sits on the group's origin.
class Timer final : public tessel::Group {
public:
    static constexpr tessel::Color kRed = tessel::Color::rgb255(150, 33, 33);

    Timer(App& app, TimerOptions options);
    ~Timer() override;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void start();
    // Stops a running count and answers the bonus for the seconds left (also when it never ran).
    int cancelTimer();
    void pause();
    void resume();

    int secondsLeft() const { return secondsLeft_; }
    int bonusStep() const { return step_; }
    const std::string& status() const { return status_; }  // "normal" or "red"
    bool isRunning() const { return count_.isActive(); }
    tessel::Text& display() { return *display_; }

private:
    void tick();
    int bonus() const;

    App& app_;
    TimerOptions options_;
    int secondsLeft_;
    int step_;
    std::string status_ = "normal";
    bool started_ = false;
    tessel::TimerHandle count_;
    tessel::TimerHandle soundStop_;
    tessel::Text* display_ = nullptr;
};

// Two digits below 10 ("09" .. "00"), plain above.
std::string timerText(int secondsLeft);

}  // namespace wickora
