#pragma once
// The start countdown before a match quiz: "3", "2", "1", "GO" a second apart, each popping in
// and fading out, then onComplete once (about 4.8 s after creation). It cannot be stopped; it
// ends silently with its group.
#include <functional>

#include "core/Timer.h"
#include "display/Group.h"
#include "display/Text.h"

namespace wickora {

class App;

struct CounterOptions {
    std::function<void()> onComplete;  // called once, after "GO" has faded out
};

class Counter final : public tessel::Group {
public:
    static constexpr double kStepMs = 1000;
    static constexpr double kPopMs = 400;

    Counter(App& app, CounterOptions options);
    ~Counter() override;
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;

    tessel::Text& display() { return *display_; }

private:
    void step();
    void popIn(bool last);

    App& app_;
    CounterOptions options_;
    int counter_ = 3;
    bool completed_ = false;
    tessel::TimerHandle timer_;
    tessel::Text* display_ = nullptr;
};

}  // namespace wickora
