#pragma once
// The more-apps screen: the makers' other apps as a list of banners, each leading to the app's
// page in the store of this device. The feed is kept on the device, so later visits show it at
// once while a fresh copy is fetched; only a longer, well-formed feed replaces what is kept.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scene/SceneManager.h"

namespace tessel {
class TableView;
}

namespace wickora {

class App;
struct Device;

// One banner row: the app's store link for this device, the banner's address and cache name.
struct MoreAppRow {
    std::string link;
    std::string bannerUrl;
    std::string bannerFile;
};

// "amazon" on a Kindle Fire, "google" on other Android devices, "apple" otherwise.
std::string moreAppsPlatformKey(const Device& device);
// The picture variant suffix of a display scale: "", "@2x" or "@4x".
std::string imageSuffixFor(double pixelsPerUnit);
// A feed body as a list of entries. Not JSON or not a list: an empty list. A list with an
// entry that lacks a text package name, an http(s) banner address or a record of links is
// refused as a whole (nullopt), so a broken feed never replaces the kept one.
std::optional<nlohmann::json> parseMoreAppsFeed(const std::string& body);
// The entries that have a link for the platform key and are not the excluded package, in order.
std::vector<MoreAppRow> moreAppRows(const nlohmann::json& feed, const std::string& platformKey,
                                    const std::string& excludedPackage, const std::string& imageSuffix);

class moreAppScreen final : public tessel::Scene {
public:
    static constexpr const char* kOfflineMessage = "Please check your internet connectivity as it seems to be down.";
    static constexpr const char* kEmptyMessage = "There is not any app in more apps. Please try again later.";
    static constexpr double kBannerWidth = 375, kBannerHeight = 125;

    explicit moreAppScreen(App& app) : app_(app) {}
    void create(const tessel::SceneEvent& event) override;

    int shownRows() const { return static_cast<int>(rows_.size()); }

private:
    void requestFeed();
    void onFeed(int status, bool failed, const std::string& body);
    void buildList(const nlohmann::json& feed);
    void alertAndLeave(const char* message);

    App& app_;
    std::vector<MoreAppRow> rows_;
    std::weak_ptr<tessel::TableView> list_;
};

}  // namespace wickora
