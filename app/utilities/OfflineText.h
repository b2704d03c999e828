#pragma once
// The one text the player reads when the device is offline: the backend client puts it in its
// failure record and the offline report alerts it.
namespace wickora {

inline constexpr const char* kOfflineText =
    "oh, It seams that internet connection is offline, please connect inernet and try again.";

}  // namespace wickora
