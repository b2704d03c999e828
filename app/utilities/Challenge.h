#pragma once
// Challenging a player to a match in a category: the request, its busy indicator and the alert
// that says whether a new challenge was made or, with one still pending, a reminder was sent.
#include <string>

#include "core/Lifetime.h"

namespace wickora {

class App;

inline constexpr const char* kChallengeCreated =
    "Challenge created successfully. Please wait till the acceptance of opponent";
inline constexpr const char* kChallengeReminded =
    "Reminder sent successfully. Please wait till the acceptance of opponent";

void challengePlayer(App& app, const std::string& categoryName, const std::string& playerId,
                     const tessel::Lifetime& owner);

}  // namespace wickora
