/*
 * Reads the app's settings from a JSON file into a Settings record and supplies a few fixed
 * platform values. settingsFromFile handles opening and parsing and reports failure through its
 * return value and `why`; settingsFromJson then copies the fields through text(), which accepts
 * gaps. The remaining functions stand alone and compute the content size or return the push types.
 */
#include "config.h"

#include <fstream>
#include <sstream>

#include "core/JsonRead.h"

namespace wickora {

namespace {

// Strings are returned as they are, other values as their JSON text, so the number 12345 becomes
// "12345". A missing key and null both give an empty string, so callers cannot tell them from an
// empty setting.
std::string text(const nlohmann::json& record, const char* key) {
    if (!record.is_object() || !record.contains(key)) return {};
    const auto& v = record.at(key);
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    return v.dump();
}

}  // namespace

// Does not fail on incomplete input: absent settings stay empty and unknown keys are ignored.
Settings settingsFromJson(const nlohmann::json& r) {
    Settings s;
    s.backendEndpoint = text(r, "backendEndpoint");
    s.applicationId = text(r, "applicationId");
    s.restApiKey = text(r, "restApiKey");
    s.analyticsKey = text(r, "analyticsKey");
    s.androidPushSender = text(r, "androidPushSender");
    s.simulatorPushToken = text(r, "simulatorPushToken");
    s.facebookAppId = text(r, "facebookAppId");
    s.facebookUrl = text(r, "facebookUrl");
    s.twitterConsumerKey = text(r, "twitterConsumerKey");
    s.twitterConsumerSecret = text(r, "twitterConsumerSecret");
    s.twitterUrl = text(r, "twitterUrl");
    s.twitterCallbackUrl = text(r, "twitterCallbackUrl");
    s.iosStoreId = text(r, "iosStoreId");
    s.androidPackageName = text(r, "androidPackageName");
    s.storeLink = text(r, "storeLink");
    s.moreAppsFeedUrl = text(r, "moreAppsFeedUrl");
    s.moreAppsExcludedPackage = text(r, "moreAppsExcludedPackage");
    s.newsPageUrl = text(r, "newsPageUrl");
    s.contactEmail = text(r, "contactEmail");
    s.facebookPageMobileUrl = text(r, "facebookPageMobileUrl");
    s.facebookPageUrl = text(r, "facebookPageUrl");
    s.twitterPageUrl = text(r, "twitterPageUrl");
    s.googlePageUrl = text(r, "googlePageUrl");
    return s;
}

// `why` is written just on failure and keeps its old content on success.
std::optional<Settings> settingsFromFile(const std::filesystem::path& file, std::string& why) {
    std::ifstream in(file);
    if (!in) {
        why = "cannot open the settings file " + file.string();
        return std::nullopt;
    }
    std::stringstream content;
    content << in.rdbuf();
    // A failed parse is turned into a discarded value, so one check below covers both broken JSON
    // and valid JSON of another kind, such as an array.
    auto record = tessel::readJson(content.str()).value_or(nlohmann::json(nlohmann::json::value_t::discarded));
    if (record.is_discarded() || !record.is_object()) {
        // The parser's message could quote the file's content, so it is not passed on.
        why = "the settings file " + file.string() + " is not a JSON object";
        return std::nullopt;
    }
    return settingsFromJson(record);
}

double contentWidthFor(const std::string& model) { return model == "iPad" ? 360 : 320; }

// Keeps the screen's proportions: 320 wide on 640 x 1136 pixels gives 320 * 1136 / 640 = 568. The
// double operand comes first, so no integer division cuts the result. A width of zero or less
// gives 0 instead of a division by zero.
double contentHeightFor(double contentWidth, int pixelWidth, int pixelHeight) {
    if (pixelWidth <= 0) return 0;
    return contentWidth * pixelHeight / pixelWidth;
}

const std::vector<std::string>& iosPushTypes() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> types{"badge", "sound", "alert"};
    return types;
}

}  // namespace wickora
