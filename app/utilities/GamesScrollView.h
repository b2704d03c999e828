#pragma once
// The games list with its counts. Placeholder until the games list is built.
namespace wickora {

class App;

class GamesScrollView {
public:
    explicit GamesScrollView(App& app) : app_(app) {}
    // The number of received challenges (the navigation bar's badge); none until lists load.
    int getNotificationCount() const { return 0; }

private:
    [[maybe_unused]] App& app_;
};

}  // namespace wickora
