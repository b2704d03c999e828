#pragma once
// The rate prompt: after a good result, asks the player to rate the app in the store, and
// remembers for good (key "ratus" of the store "data") once the player has rated or declined.
#include <string>

namespace wickora {

class App;

namespace ratePrompt {

inline constexpr const char* kStore = "data";
inline constexpr const char* kKey = "ratus";
inline constexpr const char* kQuestion =
    "If you enjoy playing Wickora World Cup 2015, would you mind taking a moment to rate us? It won't take more "
    "than a minute. Thanks for your support!";

// True once the player has rated the app or chosen never to be reminded.
bool isAnswered(App& app);

}  // namespace ratePrompt

// Opens the store's rate-this-app pop-up for this app and stops the prompt for good.
void rate(App& app);
// The prompt: "Rate Us", "Remind Later" or "Never Remind"; nothing once answered for good.
void rateWithPop(App& app);

}  // namespace wickora
