#pragma once
// The button factory. Placeholder until the UI kit builds its buttons.
namespace wickora {

class App;

class NewButtonFactory {
public:
    explicit NewButtonFactory(App& app) : app_(app) {}

private:
    [[maybe_unused]] App& app_;
};

}  // namespace wickora
