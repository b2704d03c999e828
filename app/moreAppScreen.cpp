/*
 * Shows the kept feed first and then asks the network for a fresh one, so the list can be built
 * twice in one visit. Both copies pass through parseMoreAppsFeed for checking and moreAppRows for
 * filtering, and buildList turns the result into a table. rows_ is the shared state: the table's
 * callbacks read it by index, and onFeed uses its size to decide whether a reply is worth showing
 * and whether a failure needs an alert.
 */
#include "moreAppScreen.h"

#include <algorithm>

#include "App.h"
#include "display/Image.h"
#include "display/Stage.h"
#include "utilities/downloadUserPhotos.h"
#include "widget/TableView.h"

namespace wickora {

namespace {

// Caps a banner at about 111.1 units high, which is a scale of 0.889 for the 125-unit banner.
constexpr double kMaxBannerHeight = 1000.0 / 9;

// The contains test must come first: reading an absent key of a const JSON object with [] is
// undefined, and contains is also false for a value that is no object.
bool isText(const Json& entry, const char* key) { return entry.contains(key) && entry[key].is_string(); }

bool isWebAddress(const std::string& url) { return url.starts_with("http://") || url.starts_with("https://"); }

// Only the first record of "urls" is checked, and only for being an object. Whether it has a link
// for this device is left to moreAppRows, so an entry without one does not cause the whole feed to
// be refused.
bool isWellFormed(const Json& entry) {
    if (!entry.is_object() || !isText(entry, "package_name") || !isText(entry, "image")) return false;
    if (entry["package_name"].get_ref<const std::string&>().empty()) return false;
    if (!isWebAddress(entry["image"].get<std::string>())) return false;
    const auto it = entry.find("urls");
    return it != entry.end() && it->is_array() && !it->empty() && it->front().is_object();
}

}  // namespace

std::string moreAppsPlatformKey(const Device& device) {
    if (device.isKindleFire) return "amazon";
    if (device.isAndroid) return "google";
    return "apple";
}

// The larger threshold is tested first, otherwise a scale of 3 would stop at "@2x". For example,
// 750 pixels over 320 units is about 2.34 and gives "@2x".
std::string imageSuffixFor(double pixelsPerUnit) {
    if (pixelsPerUnit >= kPicture4xScale) return "@4x";
    if (pixelsPerUnit >= kPicture2xScale) return "@2x";
    return "";
}

std::optional<Json> parseMoreAppsFeed(const std::string& body) {
    // With exceptions turned off, a broken body yields a discarded value, which is not an array
    // and so ends as the empty list.
    Json feed = Json::parse(body, nullptr, false);
    if (!feed.is_array()) return Json::array();
    if (!std::all_of(feed.begin(), feed.end(), isWellFormed)) return std::nullopt;
    return feed;
}

// Skips malformed entries itself, so it can also be given a feed that has not been through
// parseMoreAppsFeed.
std::vector<MoreAppRow> moreAppRows(const Json& feed, const std::string& platformKey,
                                    const std::string& excludedPackage, const std::string& imageSuffix) {
    std::vector<MoreAppRow> rows;
    if (!feed.is_array()) return rows;
    for (const auto& entry : feed) {
        if (!isWellFormed(entry)) continue;
        const auto& package = entry["package_name"].get_ref<const std::string&>();
        const auto& links = entry["urls"].front();
        if (package == excludedPackage || !isText(links, platformKey.c_str())) continue;
        const auto& link = links[platformKey].get_ref<const std::string&>();
        if (link.empty()) continue;
        rows.push_back({link, entry["image"].get<std::string>() + imageSuffix + ".jpg", package + imageSuffix + ".jpg"});
    }
    return rows;
}

void moreAppScreen::create(const tessel::SceneEvent&) {
    // Must be empty before the request, since onFeed takes an empty rows_ to mean that nothing is
    // on screen.
    rows_.clear();
    app_.utility.addBackground(view(), app_._W, 570);
    NavBarOptions bar;
    bar.title = "More Apps";
    bar.logoNotRequired = true;
    bar.button = NavBarButton{.id = "back", .onRelease = [this](const ButtonEvent&) {
                                  app_.utility.gotoMenu();
                                  return true;
                              }};
    app_.navBarModule.create(view(), bar);

    // A kept feed that no longer reads as one is treated as none.
    const auto kept = parseMoreAppsFeed(app_.utility.getMoreApps().dump());
    if (!kept || kept->empty()) {
        app_.activityIndicator.play({.enableText = true, .text = "Loading apps"});
    } else {
        buildList(*kept);
    }
    requestFeed();
}

// The callback captures this, hence the request is bound to the scene's lifetime.
void moreAppScreen::requestFeed() {
    tessel::HttpRequest request;
    request.method = "GET";
    request.url = app_.settings.moreAppsFeedUrl;
    app_.engine.network().request(
        std::move(request),
        [this](const tessel::HttpEvent& e) {
            if (e.phase == tessel::HttpEvent::Phase::Ended) onFeed(e.status, e.isError, e.body);
        },
        &lifetime());
}

// A failed request leaves rows already on screen untouched, and the offline alert appears only
// when there are none.
void moreAppScreen::onFeed(int status, bool failed, const std::string& body) {
    app_.activityIndicator.stop();
    if (failed) {
        if (status == -1 && rows_.empty()) alertAndLeave(kOfflineMessage);
        return;
    }
    const auto feed = parseMoreAppsFeed(body);
    // An empty feed never passes, because 0 is not greater than any row count, so it cannot
    // overwrite the kept one.
    if (feed && feed->size() > rows_.size()) {
        app_.utility.setMoreApps(*feed);
        buildList(*feed);
        return;
    }
    if (!feed) app_.engine.log("more apps: a feed with malformed entries was refused");
    // With no rows, this is reached only when the feed was refused or empty.
    if (rows_.empty()) alertAndLeave(kEmptyMessage);
}

void moreAppScreen::alertAndLeave(const char* message) {
    app_.utility.showAlert("Wickora", message, {"OK"}, [this](const tessel::AlertEvent&) { app_.utility.gotoMenu(); });
}

void moreAppScreen::buildList(const Json& feed) {
    rows_ = moreAppRows(feed, moreAppsPlatformKey(app_.device), app_.settings.moreAppsExcludedPackage,
                        imageSuffixFor(app_.engine.stage().area().scale()));
    // The view owns the table and list_ only observes it, so the old one has to be removed before
    // its successor is added.
    if (auto old = list_.lock()) old->removeSelf();
    const double width = app_._W - 20;
    // The smaller scale wins. With _W at 320 the width is 300, the scale 0.8 and the row 110 high;
    // at 360 the width would give 0.907, so the height cap of 0.889 applies and the row is about
    // 121 high.
    const double scale = std::min(width / kBannerWidth, kMaxBannerHeight / kBannerHeight);
    const double rowHeight = kBannerHeight * scale + 10;

    tessel::TableViewOptions options;
    options.left = 10;
    options.top = 40;
    options.width = width;
    options.height = app_._H - 40;
    options.hideBackground = true;
    options.noLines = true;
    options.onRowRender = [this](const tessel::TableRowRenderEvent& e) {
        // Rows are drawn on demand from rows_, so the index is checked against its present size.
        if (e.index >= shownRows()) return;
        const auto& row = rows_[e.index];
        auto banner = getUserPhoto(app_, PhotoRequest{.fileURL = row.bannerUrl,
                                                      .photoName = row.bannerFile,
                                                      .width = kBannerWidth,
                                                      .height = kBannerHeight});
        banner->id = row.bannerFile;
        e.row.insert(banner);
        banner->setPosition(e.width / 2, e.height / 2);
        app_.utility.fitImage(*banner, e.width, e.height, false);
    };
    options.onRowTouch = [this](const tessel::TableRowTouchEvent& e) {
        using P = tessel::TableRowTouchEvent::Phase;
        if ((e.phase == P::Release || e.phase == P::Tap) && e.index < shownRows() && !rows_[e.index].link.empty())
            app_.engine.platform().nativeUI().openUrl(rows_[e.index].link);
    };
    auto& list = view().add<tessel::TableView>(app_.engine.runtime(), options);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        tessel::TableRowOptions row;
        row.height = rowHeight;
        row.rowColorDefault = tessel::Color::clear();
        row.rowColorOver = tessel::Color::clear();
        row.lineColor = tessel::Color::clear();
        list.insertRow(row);
    }
    list.layoutNow();
    list_ = list.weak<tessel::TableView>();
}

}  // namespace wickora
