#pragma once
// The one shared multiplier stock. Placeholder: no multiplier runs yet, so the factor is 1; the
// stock screen's work fills in buying, counting down and saving.
namespace wickora {

class App;

class StackModule {
public:
    explicit StackModule(App& app) : app_(app) {}
    double currentMultilier = 1;  // the factor in force

private:
    [[maybe_unused]] App& app_;
};

}  // namespace wickora
