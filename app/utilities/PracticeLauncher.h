#pragma once
// The practice launcher: from wherever the player asks for practice (menu, result screen,
// engagement prompt) it asks for a category, fetches five questions and opens the quiz screen in
// practice mode. It stays on the current screen when no practice can be made.
#include <nlohmann/json.hpp>

namespace wickora {

class App;

namespace practice {

inline constexpr const char* kFailureMessage =
    "Opps, We could not create practice session. Please check your internet connection.";
inline constexpr const char* kBusyCaption = "Preparing practice";

// The quiz screen's parameters for these questions.
nlohmann::json quizParams(const nlohmann::json& questions);

}  // namespace practice

// Any argument a button passes is ignored, so it serves as a release action as it is.
void startPracticeMode(App& app);

}  // namespace wickora
