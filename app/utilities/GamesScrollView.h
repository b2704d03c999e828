#pragma once
// The games list with its counts. Placeholder until the games list is built.
namespace wickora {

class App;

class GamesScrollView {
public:
    explicit GamesScrollView(App& app) : app_(app) {}

private:
    [[maybe_unused]] App& app_;
};

}  // namespace wickora
