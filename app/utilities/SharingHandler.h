#pragma once
// The sharing module. Placeholder until sharing is built.
namespace wickora {

class App;

class SharingHandler {
public:
    explicit SharingHandler(App& app) : app_(app) {}

private:
    [[maybe_unused]] App& app_;
};

}  // namespace wickora
