// The rankings screen against a scripted backend: paging ten at a time, "Load More", the alert
// when a board runs out, the page end kept when a page fails, the tabs and the pinned own row.
// With WICKORA_SHOTS set to a folder, the boards are also saved there as pictures.
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "RankingScene.h"
#include "menu_fixture.h"
#include "utilities/ListModule.h"

namespace wickora::test {
namespace {

// Runs the ranking scene against stubbed replies and checks which pages it asks for, what it keeps
// and what it shows. Page requests go through page(), which notes the address and cuts up to ten
// records out of a made-up board, or returns the reply a test has placed in nextPage. The own
// country, own score and own rank are answered separately. The stubs read the fixture's fields
// when a request arrives, so a test sets them before it opens the scene or presses "Load More".
constexpr const char* kCountriesOut =
    "Other countries are not competing for now. When they do so competition will be more exciting.";

// Country names that have flags, in a fixed order.
std::vector<std::string> flagNames() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(WICKORA_SOURCE_DIR) /
                                                             "assets/images/countryList/flags")) {
        // Names with '@' are passed over, as is "None", which the screen shows for a player
        // without a country.
        auto stem = e.path().stem().string();
        if (stem.find('@') == std::string::npos && stem != "None") names.push_back(stem);
    }
    // A directory is listed in no guaranteed order, so sorting is what makes record i carry the
    // same name on each run.
    std::sort(names.begin(), names.end());
    return names;
}

int skipOf(const std::string& url) {
    std::smatch m;
    // An address without a skip gives -1, which page() turns into an empty page. The leading [?&]
    // keeps the match from starting inside a longer parameter name.
    return std::regex_search(url, m, std::regex("[?&]skip=(\\d+)")) ? std::stoi(m[1]) : -1;
}

struct Rankings : ::testing::Test {
    Rankings() {
        h.signIn();
        h.parse().setName("Alice Anderson");
        h.parse().setUserCountry("India");
        // Each board answers the page asked for out of `countries` / `players` records.
        h.transport().on("GET", "/1/classes/CountryRank\\?", [this](const tessel::HttpRequest& r) {
            // The lookup of the player's own country uses the same class as the board. It is told
            // apart by its filter and kept out of pagesAsked, so the page counts stay right.
            if (r.url.find("countryName") != std::string::npos) return tessel::FakeReply{200, ownCountry.dump()};
            return page(r, countries, [](int i, const std::string& name) {
                return Json{{"countryName", name}, {"cumulativeScore", 90000 - 1000 * i}};
            });
        });
        h.transport().on("GET", "/1/users\\?", [this](const tessel::HttpRequest& r) {
            return page(r, players, [](int i, const std::string&) {
                return Json{{"objectId", "p" + std::to_string(i)}, {"name", "Player " + std::to_string(i + 1)},
                            {"cumulativeScore", 500 - i}};
            });
        });
        h.transport().on("GET", "/1/users/u-alice$",
                         [](const tessel::HttpRequest&) { return tessel::FakeReply{200, R"({"cumulativeScore":77})"}; });
        h.transport().on("POST", "/1/functions/getMyRank$",
                         [this](const tessel::HttpRequest&) { return tessel::FakeReply{200, ownRank.dump()}; });
    }

    template <class Make>
    tessel::FakeReply page(const tessel::HttpRequest& r, int total, Make make) {
        // The address is noted before a prepared reply is used, so failed pages count as asked
        // too.
        pagesAsked.push_back(r.url);
        // A prepared reply serves one page and is then cleared, so the retry after a failure gets
        // real records again.
        if (nextPage) {
            auto reply = *nextPage;
            nextPage.reset();
            return reply;
        }
        static const auto names = flagNames();
        Json results = Json::array();
        // With 7 countries, skip=0 yields records 0 to 6 and skip=10 yields none. A skip past the
        // end is thus an empty but successful page.
        for (int i = skipOf(r.url); i >= 0 && i < total && results.size() < 10; ++i)
            results.push_back(make(i, names[static_cast<std::size_t>(i) % names.size()]));
        return tessel::FakeReply{200, Json{{"results", results}}.dump()};
    }

    void open() {
        h.enter("RankingScene");
        h.advance(300);
    }
    // Usable only while the ranking scene is the current one; the cast gives null for another
    // scene. The list is looked up anew on each call, so it is right after the scene has been
    // reopened.
    ListModule& list() { return *dynamic_cast<RankingScene*>(h.app->engine.scenes().currentScene())->list(); }
    int listRows() { return list().listView() ? list().listView()->numRows() : 0; }
    void loadMore() {
        auto* table = list().listView();
        // "Load More" is the table's last row, hence numRows() - 1, and it has to be scrolled into
        // view before it can be tapped.
        table->scrollToIndex(table->numRows() - 1, 0);
        h.advance(100);
        ASSERT_TRUE(h.tap("\"Load More\""));
        h.advance(300);
    }
    int lastSkip() { return pagesAsked.empty() ? -1 : skipOf(pagesAsked.back()); }
    void shot(const std::string& name) {
        const char* dir = std::getenv("WICKORA_SHOTS");
        // Without the variable no picture is taken, and the tests check the same things either
        // way.
        if (!dir) return;
        EXPECT_TRUE(h.harness.driver().run("screenshot " + (std::filesystem::path(dir) / name).string()));
    }

    MenuHarness h;
    int countries = 30, players = 30;
    Json ownCountry = Json::parse(R"({"results":[{"countryName":"India","cumulativeScore":1234}]})");
    Json ownRank = Json::parse(R"({"result":{"rank":3}})");
    // Set to make the next page request fail or answer oddly; empty means the board answers.
    std::optional<tessel::FakeReply> nextPage;
    std::vector<std::string> pagesAsked;
};

TEST_F(Rankings, PagesAskTenAtATimeAndAppendUnderTheEarlierRows) {
    open();
    EXPECT_TRUE(h.logged("RANKING"));
    ASSERT_EQ(pagesAsked.size(), 1u);
    EXPECT_NE(pagesAsked[0].find("limit=10"), std::string::npos);
    // %2D is an encoded minus sign, which asks for the highest score first.
    EXPECT_NE(pagesAsked[0].find("order=%2DcumulativeScore"), std::string::npos);
    EXPECT_EQ(lastSkip(), 0);
    EXPECT_EQ(listRows(), 11);  // ten countries and "Load More"
    shot("ranking-countries.png");

    loadMore();
    EXPECT_EQ(lastSkip(), 10);
    loadMore();
    EXPECT_EQ(lastSkip(), 20);
    // limitSize() is the end of the pages loaded so far: 10 after the first page, 30 after the
    // third.
    EXPECT_EQ(list().limitSize(), 30);
    ASSERT_EQ(list().records().size(), 30u);
    // Record 20 is the first of the third page, with 90000 - 20 * 1000 = 70000 points, shown below
    // as "70k" in row 21.
    EXPECT_EQ(list().records()[20].value("cumulativeScore", 0), 70000);
    EXPECT_EQ(listRows(), 31);
    // The rows now shown are numbered on from the earlier pages.
    list().listView()->scrollToIndex(20, 0);
    h.advance(100);
    EXPECT_TRUE(h.harness.driver().onScreen("21"));
    EXPECT_TRUE(h.harness.driver().onScreen("70k"));
    shot("ranking-countries-load-more.png");
}

TEST_F(Rankings, SevenCountriesThenTheNotCompetingAlertKeepsTheRows) {
    countries = 7;
    open();
    EXPECT_EQ(listRows(), 8);
    loadMore();
    // The skip moves by whole pages, not by rows received: 7 rows are shown, yet the next page
    // starts at 10.
    EXPECT_EQ(lastSkip(), 10);
    EXPECT_EQ(h.alertText(), kCountriesOut);
    h.platform().pressAlertButton("Ok");
    EXPECT_EQ(list().records().size(), 7u);
    EXPECT_EQ(listRows(), 8);
    // The empty page does not move the page end: the next press asks for the same page.
    loadMore();
    EXPECT_EQ(lastSkip(), 10);
}

// offlineAlert tells the failures that must show the offline message from those that must not.
struct FailedPage {
    const char* what;
    std::optional<tessel::FakeReply> reply;  // absent: the connectivity probe says offline
    bool offlineAlert;
};

TEST_F(Rankings, AFailedLoadMoreDoesNotSkipAPage) {
    const FailedPage cases[] = {
        {"backend error", tessel::FakeReply{500, R"({"code":1,"error":"Internal server error."})"}, false},
        {"no network", tessel::FakeReply::offline(), true},
        {"reply without results", tessel::FakeReply{200, R"({"unexpected":true})"}, false},
        {"probe offline", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        const auto asked = pagesAsked.size();
        if (c.reply) {
            nextPage = c.reply;
        } else {
            // When the probe says offline, no page request is sent at all, so the count below
            // stays the same for this case.
            h.platform().setOnline(false);
        }
        loadMore();
        // The network is back before the retry, which has to reach the backend.
        h.platform().setOnline(true);
        EXPECT_EQ(pagesAsked.size(), asked + (c.reply ? 1 : 0));
        EXPECT_EQ(h.alertText() == Utilities::kOfflineMessage, c.offlineAlert);
        while (h.platform().openAlert()) h.platform().pressAlertButton(1);
        // The page end is still 10, so the retry asks for skip=10 again. Had the failure moved it,
        // records 10 to 19 would be missing from the list.
        EXPECT_EQ(list().limitSize(), 10);
        EXPECT_EQ(list().records().size(), 10u);
        loadMore();
        EXPECT_EQ(lastSkip(), 10);
        EXPECT_EQ(listRows(), 21);
        // Leaving the scene lets the next case open it afresh with its first page.
        h.enter("MenuScene");
    }
}

TEST_F(Rankings, PersonalTabStartsAgainAtTheFirstPageWithoutAgents) {
    open();
    // Two further pages bring the country board's end to 30, so a tab that kept it would ask for
    // skip=30 instead of 0.
    loadMore();
    loadMore();
    ASSERT_TRUE(h.tap("\"Personal\""));
    h.advance(300);
    EXPECT_TRUE(h.played("btnTap"));
    EXPECT_EQ(lastSkip(), 0);
    EXPECT_NE(pagesAsked.back().find("/1/users?"), std::string::npos);
    EXPECT_NE(pagesAsked.back().find("isAgent"), std::string::npos);
    EXPECT_EQ(list().className(), ListModule::kPlayerBoard);
    EXPECT_FALSE(list().isLoadedData());
    // Ten records mean that the players replaced the thirty countries rather than being added to
    // them.
    EXPECT_EQ(list().records().size(), 10u);
    EXPECT_EQ(list().records()[0].value("name", ""), "Player 1");
    EXPECT_EQ(listRows(), 11);
    EXPECT_TRUE(h.harness.driver().onScreen("Player 1"));
    shot("ranking-personal.png");
}

TEST_F(Rankings, PinnedRowShowsTheOwnCountryOrPlayerWithTotalAndRank) {
    open();
    EXPECT_TRUE(h.harness.driver().onScreen("My Country"));
    EXPECT_TRUE(h.harness.driver().onScreen("India"));
    EXPECT_EQ(list().ownScoreText(), "1.2k");
    EXPECT_EQ(list().ownRankText(), "Rank 3");
    auto rankCalls = h.calls("getMyRank");
    ASSERT_EQ(rankCalls.size(), 1u);
    EXPECT_EQ(MenuHarness::body(*rankCalls[0]).value("board", ""), "CountryRank");

    ASSERT_TRUE(h.tap("\"Personal\""));
    h.advance(300);
    EXPECT_TRUE(h.harness.driver().onScreen("My Ranking"));
    EXPECT_TRUE(h.harness.driver().onScreen("Alice Anderson"));
    EXPECT_EQ(list().ownScoreText(), "77");
    // Changing the tab asks for the rank again, this time on the other board, so the calls are
    // collected anew.
    rankCalls = h.calls("getMyRank");
    ASSERT_EQ(rankCalls.size(), 2u);
    EXPECT_EQ(MenuHarness::body(*rankCalls[1]).value("board", ""), "users");
    shot("ranking-personal-pinned.png");
}

TEST_F(Rankings, PlayerWithoutCountryIsPinnedAsNoneWithZero) {
    // The country, its record and the rank are all taken away before open(), because the pinned
    // row is filled while the scene loads. A null rank leaves the rank text empty, while a missing
    // score reads "0".
    h.parse().setUserCountry(std::nullopt);
    ownCountry = Json::parse(R"({"results":[]})");
    ownRank = Json::parse(R"({"result":{"rank":null}})");
    open();
    EXPECT_TRUE(h.harness.driver().onScreen("None"));
    EXPECT_EQ(list().ownScoreText(), "0");
    EXPECT_EQ(list().ownRankText(), "");
}

}  // namespace
}  // namespace wickora::test
