// Settings, news and more apps as a guest sees them: what each settings button opens, the sound
// switch, the news web view under the bar, and the more-apps feed accepted, refused or kept.
// With WICKORA_SHOTS set to a folder the screens are also saved there as pictures.
#include <cstdlib>

#include <gtest/gtest.h>

#include "AppHarness.h"
#include "moreAppScreen.h"
#include "platform/headless/HeadlessNativeUI.h"
#include "utilities/OnOffButton.h"
#include "utilities/device.h"

namespace wickora::test {
namespace {

// Drives the settings, news and more-apps screens by taps and checks what reaches the headless
// platform: opened addresses, rating popups, web views, sounds and alerts. InfoScreens adds the
// helpers for entering a scene and reading its state, and MoreApps builds on it with scripted
// answers for the feed and the banners. The feed's parser and row builder are also tested alone,
// before the screen that depends on them. The search by id here goes depth first and gives null
// when nothing fits.
template <class T>
T* findById(tessel::Group& group, const std::string& id) {
    for (const auto& child : group.children()) {
        // Both the type and the id must fit. A child with the right id but another type is passed
        // over, though its own children are still searched.
        if (auto* hit = dynamic_cast<T*>(child.get()); hit && child->id == id) return hit;
        if (auto* inner = dynamic_cast<tessel::Group*>(child.get()))
            if (auto* hit = findById<T>(*inner, id)) return hit;
    }
    return nullptr;
}

// The inherited constructors let a test hand over a data folder, which the sound test needs to
// keep settings from one run to the next.
struct InfoScreens : AppHarness {
    using AppHarness::AppHarness;
    void open(const std::string& scene) {
        app->engine.scenes().gotoScene(scene);
        // Lets the scene change finish before a test taps or reads anything.
        advance(400);
    }
    std::string scene() { return app->engine.scenes().currentSceneName(); }
    bool run(const std::string& line) { return harness.driver().execute(line).ok; }
    bool onScreen(const std::string& text) { return harness.driver().onScreen(text); }
    // An empty string stands for no open alert, so a test can compare with "" to demand silence.
    std::string alertText() {
        auto* a = platform().openAlert();
        return a ? a->message : "";
    }
    void shot(const std::string& name) {
        const char* dir = std::getenv("WICKORA_SHOTS");
        if (dir) {
            EXPECT_TRUE(run("screenshot " + (std::filesystem::path(dir) / name).string()));
        }
    }
};

// ---- Settings -------------------------------------------------------------------------------

TEST(SettingsScreen, EachButtonOpensItsAddress) {
    struct Case {
        const char* id;
        std::vector<std::string> opened;
        // When set, the platform refuses the mobile address and the button has to fall back to the
        // ordinary page address.
        bool facebookMobileRefused = false;
    };
    const Settings s = testSettings();
    // The whole list of opened addresses is compared, so an extra one fails too. In the refused
    // case only the fallback address may be in it.
    for (const Case& c : {Case{"contactUs", {"mailto:" + s.contactEmail}},
                          Case{"likeFb", {s.facebookPageMobileUrl}},
                          Case{"likeFb", {s.facebookPageUrl}, true},
                          Case{"followTw", {s.twitterPageUrl}},
                          Case{"joinGoogle", {s.googlePageUrl}}}) {
        // A new harness for each case, since the platform collects opened addresses and the exact
        // comparison below would see those of earlier cases.
        InfoScreens h;
        // Has to come before the tap, because the button tries the mobile address at that moment.
        if (c.facebookMobileRefused) h.platform().refuseUrlsStartingWith(s.facebookPageMobileUrl);
        h.open("Settings");
        ASSERT_TRUE(h.run(std::string("tap id=") + c.id)) << c.id;
        EXPECT_EQ(h.platform().openedUrls(), c.opened) << c.id;
        EXPECT_TRUE(h.platform().ratePopups().empty()) << c.id;
    }
}

TEST(SettingsScreen, RateUsAsksTheStoreAndBackGoesToTheMenu) {
    InfoScreens h;
    h.open("Settings");
    h.shot("settings.png");
    ASSERT_TRUE(h.run("tap \"Rate Us\""));
    EXPECT_EQ(h.platform().ratePopups().size(), 1u);
    EXPECT_TRUE(h.platform().openedUrls().empty());
    ASSERT_TRUE(h.run("tap-at 30 18"));  // the bar's back button
    h.advance(400);
    EXPECT_EQ(h.scene(), "MenuScene");
}

TEST(SettingsScreen, SoundSwitchShowsTheSettingAndSwitchesAtOnce) {
    // Declared before both harnesses, so the folder is destroyed after them.
    KeptDataDir dir;
    {
        // This harness ends with its block. The next one starts on the same folder and can know of
        // the change only through what was kept there.
        InfoScreens h(dir.path);
        h.app->SOUND.soundOff();
    }
    InfoScreens h(dir.path);
    h.open("Settings");
    auto* sound = findById<OnOffButton>(h.app->engine.stage().root(), "sound");
    ASSERT_NE(sound, nullptr);
    // 0 is off, as the earlier run left it; the tap below turns it to 1.
    EXPECT_EQ(sound->getState(), 0);
    ASSERT_TRUE(h.run("tap id=sound"));
    // Read without advancing the clock, so the switch and the sound setting must both change
    // during the tap itself.
    EXPECT_EQ(sound->getState(), 1);
    EXPECT_TRUE(h.app->SOUND.getSound());
    // Any button would do here: its tap sound shows that the switch affects real playback and not
    // only the stored flag.
    ASSERT_TRUE(h.run("tap id=rateUs"));
    const auto& played = h.platform().soundsPlayed();
    // back() on an empty list is undefined, so the test must stop here if nothing was played.
    ASSERT_FALSE(played.empty());
    EXPECT_NE(played.back().file.find("btnTap"), std::string::npos);
    EXPECT_EQ(played.back().volume, 1);
}

// ---- News -----------------------------------------------------------------------------------

TEST(NewsScreen, WebViewUnderTheBarOnTheNewsPageGoneOnBack) {
    InfoScreens h;
    h.open("NewsScene");
    auto views = h.platform().webViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->currentUrl(), testSettings().newsPageUrl);
    // Centred 37 below the content's centre, as large as the content: it starts under the bar.
    EXPECT_DOUBLE_EQ(views[0]->x, h.app->_w);
    EXPECT_DOUBLE_EQ(views[0]->y, h.app->_h + 37);
    EXPECT_DOUBLE_EQ(views[0]->w, h.app->_W);
    EXPECT_DOUBLE_EQ(views[0]->h, h.app->_H);
    h.shot("news.png");
    ASSERT_TRUE(h.run("tap-at 30 18"));  // the bar's back button
    EXPECT_TRUE(h.platform().webViews().empty());  // at once, before the fade to the menu
    h.advance(400);
    EXPECT_EQ(h.scene(), "MenuScene");
}

TEST(NewsScreen, LeavingAnyOtherWayRemovesTheWebViewToo) {
    InfoScreens h;
    h.open("NewsScene");
    ASSERT_EQ(h.platform().webViews().size(), 1u);
    // Goes straight to another scene without the bar's back button, so the removal cannot depend
    // on that button's handler alone.
    h.open("Settings");
    EXPECT_TRUE(h.platform().webViews().empty());
}

// ---- More apps: the feed ----------------------------------------------------------------------

Json entry(const std::string& package, Json links) {
    // The package name also serves as the title and as the end of the banner's address. `links`
    // maps a platform key to a store address and becomes the only record in the "urls" list.
    return {{"name", package}, {"package_name", package}, {"image", "https://apps.test/banners/" + package},
            {"urls", Json::array({std::move(links)})}};
}

TEST(MoreAppsFeed, AcceptedEmptyOrRefused) {
    const Json good = Json::array({entry("a.one", {{"apple", "https://store.test/one"}})});
    struct Case {
        const char* what;
        std::string body;
        // Zero and nullopt are different answers. Text that is not a JSON list counts as an empty
        // feed with 0 entries, while a list holding a malformed entry is refused as a whole.
        std::optional<std::size_t> entries;  // nullopt: refused
    };
    // The refused entries are complete apart from one fault each, so each case tests one rule. In
    // the last case a single bad entry refuses the feed, although the entry before it is good.
    for (const Case& c : {Case{"a list", good.dump(), 1},
                          Case{"not JSON", "<html>down for maintenance</html>", 0},
                          Case{"not a list", R"({"apps": []})", 0},
                          Case{"an empty list", "[]", 0},
                          Case{"no package name", R"([{"image": "https://a.test/x", "urls": [{}]}])", std::nullopt},
                          Case{"no links", R"([{"package_name": "p", "image": "https://a.test/x"}])", std::nullopt},
                          Case{"links not a list of records", R"([{"package_name": "p", "image": "https://a.test/x", "urls": ["https://s"]}])", std::nullopt},
                          Case{"banner from a file", R"([{"package_name": "p", "image": "file:///etc/passwd", "urls": [{}]}])", std::nullopt},
                          Case{"one bad entry among good", Json::array({good[0], 42}).dump(), std::nullopt}}) {
        const auto feed = parseMoreAppsFeed(c.body);
        // Stops the test on a mismatch, so *c.entries is read only when both sides hold a value.
        ASSERT_EQ(feed.has_value(), c.entries.has_value()) << c.what;
        if (feed) {
            EXPECT_EQ(feed->size(), *c.entries) << c.what;
        }
    }
}

TEST(MoreAppsFeed, RowsForThePlatformWithoutTheExcludedPackage) {
    // The excluded package has links for both apple and google, so nothing but the exclusion can
    // keep it out of those lists.
    const Json feed = Json::array({entry("a.both", {{"apple", "https://s/a-apple"}, {"google", "https://s/a-google"}}),
                                   entry("b.kindle", {{"amazon", "https://s/b-amazon"}}),
                                   entry("com.wickora.cricket", {{"apple", "https://s/self"}, {"google", "https://s/self"}}),
                                   entry("c.apple", {{"apple", "https://s/c-apple"}})});
    struct Case {
        const char* key;
        std::vector<std::string> links;
    };
    // Rows keep the feed's order, and an entry without a link for the key gives no row. For
    // "apple", b.kindle has no such link and the excluded package is skipped, which leaves a.both
    // and c.apple.
    for (const Case& c : {Case{"apple", {"https://s/a-apple", "https://s/c-apple"}},
                          Case{"google", {"https://s/a-google"}},
                          Case{"amazon", {"https://s/b-amazon"}}}) {
        std::vector<std::string> links;
        for (const auto& row : moreAppRows(feed, c.key, "com.wickora.cricket", "")) links.push_back(row.link);
        EXPECT_EQ(links, c.links) << c.key;
    }
    const auto rows = moreAppRows(feed, "apple", "com.wickora.cricket", "@2x");
    ASSERT_EQ(rows.size(), 2u);
    // The suffix goes between the image address and ".jpg". The local file takes its name from the
    // package: "a.both" + "@2x" + ".jpg".
    EXPECT_EQ(rows[0].bannerUrl, "https://apps.test/banners/a.both@2x.jpg");
    EXPECT_EQ(rows[0].bannerFile, "a.both@2x.jpg");
}

TEST(MoreAppsFeed, PlatformKeyAndPictureSuffix) {
    Device kindle;
    // A Kindle sets both flags, so the Kindle test has to win over the Android one, or the key
    // would be "google".
    kindle.isAndroid = kindle.isKindleFire = true;
    Device android;
    android.isAndroid = true;
    EXPECT_EQ(moreAppsPlatformKey(kindle), "amazon");
    EXPECT_EQ(moreAppsPlatformKey(android), "google");
    // With no flag set the key falls back to "apple".
    EXPECT_EQ(moreAppsPlatformKey(Device{}), "apple");
    EXPECT_EQ(imageSuffixFor(1), "");
    EXPECT_EQ(imageSuffixFor(2), "@2x");
    // The suffix does not simply repeat the number: 3 takes the "@4x" pictures.
    EXPECT_EQ(imageSuffixFor(3), "@4x");
}

// ---- More apps: the screen --------------------------------------------------------------------

Json feedOf(int n) {
    // Entries are numbered from 1 and have apple links only. A shorter feed is the beginning of a
    // longer one, so length is the only difference between two of them.
    Json feed = Json::array();
    for (int i = 1; i <= n; ++i) feed.push_back(entry("app" + std::to_string(i), {{"apple", "https://s/" + std::to_string(i)}}));
    return feed;
}

struct MoreApps : InfoScreens {
    MoreApps() {
        // Banner requests stay open without an answer, so the rows must appear without waiting for
        // their pictures.
        transport().on("GET", "/banners/", [](const tessel::HttpRequest&) { return tessel::FakeReply::held(); });
    }
    // Call it before open(), since the screen asks for the feed on entry. The handler keeps its
    // own copy of the reply and gives it to each request.
    void feedAnswers(tessel::FakeReply reply) {
        transport().on("GET", "wickora\\.php$", [reply](const tessel::HttpRequest&) { return reply; });
    }
    // -1 means that another scene is current, which keeps it apart from a screen with 0 rows.
    int shown() {
        auto* s = dynamic_cast<moreAppScreen*>(app->engine.scenes().currentScene());
        return s ? s->shownRows() : -1;
    }
};

TEST(MoreAppsScreen, FirstVisitLoadsTheFeedAndKeepsIt) {
    MoreApps h;
    // Holding the reply keeps the screen in its loading state long enough to check the indicator
    // and its caption.
    h.feedAnswers(tessel::FakeReply::held());
    h.open("moreAppScreen");
    EXPECT_TRUE(h.app->activityIndicator.isPlaying);
    EXPECT_EQ(h.app->activityIndicator.caption(), "Loading apps");
    ASSERT_TRUE(h.transport().respondTo("wickora.php", tessel::FakeReply{200, feedOf(3).dump()}));
    h.advance(100);
    EXPECT_FALSE(h.app->activityIndicator.isPlaying);
    EXPECT_EQ(h.shown(), 3);
    // The feed is kept as it was received, not as the rows built from it.
    EXPECT_EQ(h.app->utility.getMoreApps(), feedOf(3));
    h.shot("moreapps-loading.png");
    // Every banner is fetched with the display's suffix and kept under the package's name.
    int banners = 0;
    for (const auto& r : h.transport().requests()) banners += r.request.url.ends_with("@2x.jpg") ? 1 : 0;
    EXPECT_EQ(banners, 3);
    // A banner's id is its file name, so app2 is tapped here and its link ends in 2.
    ASSERT_TRUE(h.run("tap id=app2@2x.jpg"));
    EXPECT_EQ(h.platform().openedUrls(), std::vector<std::string>{"https://s/2"});
}

TEST(MoreAppsScreen, KeptFeedIsReplacedOnlyByALongerWellFormedOne) {
    struct Case {
        const char* what;
        std::string body;
        int shownAfter;
        Json keptAfter;
    };
    // Each body is measured against the four kept entries. The malformed list has six, so length
    // alone would let it in, and it must fail on its entries.
    for (const Case& c : {Case{"longer", feedOf(5).dump(), 5, feedOf(5)},
                          Case{"as long", feedOf(4).dump(), 4, feedOf(4)},
                          Case{"shorter", feedOf(2).dump(), 4, feedOf(4)},
                          Case{"malformed entries", R"([{"package_name": 1}, 2, 3, 4, 5, 6])", 4, feedOf(4)},
                          Case{"not JSON", "oops", 4, feedOf(4)}}) {
        MoreApps h;
        // Stored before the screen opens, so the rows are there at once and the loading indicator
        // is not needed.
        h.app->utility.setMoreApps(feedOf(4));
        h.feedAnswers(tessel::FakeReply::held());
        h.open("moreAppScreen");
        EXPECT_FALSE(h.app->activityIndicator.isPlaying) << c.what;
        EXPECT_EQ(h.shown(), 4) << c.what;  // the kept feed at once
        ASSERT_TRUE(h.transport().respondTo("wickora.php", tessel::FakeReply{200, c.body}));
        h.advance(100);
        EXPECT_EQ(h.shown(), c.shownAfter) << c.what;
        EXPECT_EQ(h.app->utility.getMoreApps(), c.keptAfter) << c.what;
        // With rows already on the screen, a useless reply is dropped without a word to the user.
        EXPECT_EQ(h.alertText(), "") << c.what;
    }
}

TEST(MoreAppsScreen, NothingToShowAlertsAndOkLeadsToTheMenu) {
    struct Case {
        const char* what;
        tessel::FakeReply reply;
        bool kept;
        const char* alert;  // "" for none
    };
    // A server error page is not a JSON list, so it counts as an empty feed and gets the same
    // message. Only an unreachable server gets the offline message, and a kept feed suppresses
    // that one.
    for (const Case& c : {Case{"offline, nothing kept", tessel::FakeReply::offline(), false, moreAppScreen::kOfflineMessage},
                          Case{"offline with a kept feed", tessel::FakeReply::offline(), true, ""},
                          Case{"empty feed", tessel::FakeReply{200, "[]"}, false, moreAppScreen::kEmptyMessage},
                          Case{"server error page", tessel::FakeReply{500, "<h1>oops</h1>"}, false, moreAppScreen::kEmptyMessage}}) {
        MoreApps h;
        if (c.kept) h.app->utility.setMoreApps(feedOf(2));
        h.feedAnswers(c.reply);
        h.open("moreAppScreen");
        EXPECT_EQ(h.alertText(), c.alert) << c.what;
        if (c.kept) {
            EXPECT_EQ(h.shown(), 2) << c.what;
            // With a kept feed there is no alert to dismiss, so the way back to the menu is not
            // tested.
            continue;
        }
        h.shot(std::string("moreapps-") + (c.reply.unreachable ? "offline" : "empty") + ".png");
        ASSERT_TRUE(h.platform().pressAlertButton("OK")) << c.what;
        h.advance(400);
        EXPECT_EQ(h.scene(), "MenuScene") << c.what;
    }
}

}  // namespace
}  // namespace wickora::test
