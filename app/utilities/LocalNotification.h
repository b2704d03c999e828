#pragma once
// The local reminder. Placeholder: keeps its interval until the reminder is built.
namespace wickora {

class App;

class LocalNotification {
public:
    explicit LocalNotification(App& app) : app_(app) {}
    void start(double intervalMinutes) { intervalMinutes_ = intervalMinutes; }
    double intervalMinutes() const { return intervalMinutes_; }

private:
    [[maybe_unused]] App& app_;
    double intervalMinutes_ = 0;
};

}  // namespace wickora
