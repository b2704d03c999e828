#pragma once
// The navigation-bar factory. Placeholder until the navigation bar is built.
namespace wickora {

class App;

class NavBarFactory {
public:
    explicit NavBarFactory(App& app) : app_(app) {}

private:
    [[maybe_unused]] App& app_;
};

}  // namespace wickora
