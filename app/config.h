#pragma once
// Display configuration and the build settings the client is made with.
//
// Settings come from the settings file at build time (see buildSettings); the simulator may
// hand another file at run time, and tests fill the struct themselves. None of the values is
// ever written to a log or shown on a screen.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace wickora {

// Only the settings the phone client needs: server-side secrets (master key, app secrets,
// database ports) are left out on purpose so they never end up in a client build.
struct Settings {
    std::string backendEndpoint;  // ends in the REST version path "/1/"
    std::string applicationId;
    std::string restApiKey;
    std::string analyticsKey;
    std::string androidPushSender;
    std::string simulatorPushToken;
    std::string facebookAppId;
    std::string facebookUrl;
    std::string twitterConsumerKey;
    std::string twitterConsumerSecret;
    std::string twitterUrl;
    std::string twitterCallbackUrl;
    std::string iosStoreId;
    std::string androidPackageName;
    std::string storeLink;
    std::string moreAppsFeedUrl;
    std::string moreAppsExcludedPackage;
    std::string newsPageUrl;
    std::string contactEmail;
    std::string facebookPageMobileUrl;
    std::string facebookPageUrl;
    std::string twitterPageUrl;
    std::string googlePageUrl;
};

// The settings the build was made with (generated from the settings file by CMake).
Settings buildSettings();
// True when the build found a settings file (otherwise every value is empty).
bool buildHasSettings();

// Reads the client's keys from a settings record; absent keys stay empty, numbers become text.
Settings settingsFromJson(const nlohmann::json& record);
// Reads a settings file; nullopt (and a reason, which never holds a value) when unreadable.
std::optional<Settings> settingsFromFile(const std::filesystem::path& file, std::string& why);

// ---- Display configuration ----
// 320 units wide, 360 when the model is exactly "iPad".
double contentWidthFor(const std::string& model);
// The content height keeps the screen's own aspect ratio.
double contentHeightFor(double contentWidth, int pixelWidth, int pixelHeight);
// Picture variants: "@2x" from a display scale of 1.5, "@4x" from 3.
inline constexpr double kPicture2xScale = 1.5;
inline constexpr double kPicture4xScale = 3.0;
// Push permissions asked for on Apple devices.
const std::vector<std::string>& iosPushTypes();

}  // namespace wickora
