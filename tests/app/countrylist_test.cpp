// The country list: narrowing by typed text, the chosen name reported to the opener, back-out.
#include "signin_fixture.h"

namespace wickora::test {
namespace {

// Matching ignores case and does not accept letters from the middle of a word: "ind" finds "West
// Indies", but "dia" does not find "India", nor "usa" the bracketed "(USA)". A typed "(" is found
// inside names, and "%" and "." find nothing because they are not read as pattern signs.
TEST(CountryList, NarrowsByTypedTextAsPlainTextInListOrder) {
    struct Case {
        std::string typed;
        std::vector<std::string> expected;  // empty with all: every name
        bool all = false;
    };
    const std::vector<Case> cases{
        {"", {}, true},
        {"india", {"India"}},
        {"INDIA", {"India"}},
        {"iNd", {"India", "Indonesia", "West Indies"}},
        {"united", {"United Arab Emirates", "United Kingdom(Great Britain)", "United States Of America(USA)"}},
        {"korea", {"North Korea", "South Korea"}},
        {"usa", {}},
        {"dia", {}},
        {"(", {"Congo Kinshasa(Zaire)", "Myanmar(Burma)", "United Kingdom(Great Britain)", "United States Of America(USA)"}},
        {"%", {}},
        {".", {}},
        {"costa", {"Costa Rica"}},
        {"south", {"South Africa", "Southern Sudan", "South Korea"}},
    };
    for (const auto& c : cases) {
        const auto got = matchCountries(c.typed);
        // An empty expected list already means that nothing matches, as for "usa", so the full
        // list needs a flag of its own.
        if (c.all) {
            EXPECT_EQ(got, countryNames()) << c.typed;
        } else {
            EXPECT_EQ(got, c.expected) << "typed \"" << c.typed << "\"";
        }
    }
    // The overlay tests below repeat this count, so adding or removing a country changes them too.
    EXPECT_EQ(countryNames().size(), 195u);
}

TEST(CountryList, EveryNameHasItsFlag) {
    for (const auto& name : countryNames())
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(WICKORA_SOURCE_DIR) / flagPicture(name))) << name;
    // "None" is what records::countryName gives for a user without a country, so it needs a
    // picture as well.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(WICKORA_SOURCE_DIR) / flagPicture("None")));
}

// Filled by the callbacks through a reference, so it must outlive the open list.
struct Opened {
    std::vector<std::string> selected;
    int exits = 0;
};

CountryList* open(SignInHarness& h, Opened& seen) {
    h.enter("LoginScene");
    showCountryList(*h.app, CountryListOptions{.onSelect = [&seen](const std::string& n) { seen.selected.push_back(n); },
                                               .onExit = [&seen] { ++seen.exits; }});
    h.advance(300);
    // The cast gives null when no country list is on top, which is why callers assert the result
    // first.
    return dynamic_cast<CountryList*>(h.app->engine.scenes().overlay());
}

TEST(CountryList, ChoosingANarrowedRowReportsItOnceAndCloses) {
    SignInHarness h;
    Opened seen;
    auto* list = open(h, seen);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->shownNames().size(), 195u);
    ASSERT_TRUE(h.run("type search \"india\""));
    EXPECT_EQ(list->shownNames(), std::vector<std::string>{"India"});
    ASSERT_TRUE(h.run("tap \"India\""));
    h.advance(300);
    EXPECT_EQ(seen.selected, std::vector<std::string>{"India"});
    // Choosing and leaving are separate reports: a choice closes the list without calling onExit.
    EXPECT_EQ(seen.exits, 0);
    EXPECT_EQ(h.app->engine.scenes().overlay(), nullptr);
    EXPECT_EQ(h.platform().textField("search"), nullptr) << "the search field goes with the overlay";
}

TEST(CountryList, ClearingTheTextBringsEveryRowBackAndBackOnlyExits) {
    SignInHarness h;
    Opened seen;
    auto* list = open(h, seen);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(h.run("type search \"zz\""));
    EXPECT_TRUE(list->shownNames().empty());
    // Clears the filter directly instead of through the field, on the same path that gives every
    // name for empty text.
    list->showMatches("");
    EXPECT_EQ(list->shownNames().size(), 195u);
    ASSERT_TRUE(h.run("tap-at 30 18"));  // the bar's back button
    h.advance(300);
    EXPECT_EQ(seen.exits, 1);
    EXPECT_TRUE(seen.selected.empty());
    EXPECT_EQ(h.app->engine.scenes().overlay(), nullptr);
}

// The first press is taken by the list, the second by the screen below. An exit count that stays
// at 1 shows that the closed list no longer hears the key.
TEST(CountryList, AndroidBackKeyLeavesTheListThenActsForTheScreenBelowAgain) {
    SignInHarness h("Nexus 5");
    Opened seen;
    ASSERT_NE(open(h, seen), nullptr);
    ASSERT_TRUE(h.run("key back"));
    h.advance(300);
    EXPECT_EQ(seen.exits, 1);
    EXPECT_EQ(h.app->engine.scenes().overlay(), nullptr);
    ASSERT_TRUE(h.run("key back"));  // the log-in screen's own bar: home
    h.advance(400);
    EXPECT_EQ(seen.exits, 1);
    EXPECT_EQ(h.scene(), "MenuScene");
}

}  // namespace
}  // namespace wickora::test
