// Rankings and history against the local backend world: two players decide two matches through
// the server functions, then the first player's rankings screen shows both boards in score order
// with the new totals and the pinned rows' ranks, and the history screen lists both matches.
// Skipped when the world is not running (scripts/test always starts it).
#include <gtest/gtest.h>

#include "RankingScene.h"
#include "UserStatusScene.h"
#include "utilities/ListModule.h"
#include "utilities/cloudFunctions.h"
#include "utilities/records.h"
#include "live_device.h"
#include "world_fixture.h"

namespace wickora::test {
namespace {

// One signed-up player's app on the real network and a virtual clock.
struct Player : LiveDevice {
    // Signs the player up without a separate login. If sign-up fails, the constructor returns
    // early with the reply in `created` and no credentials saved, so a test must check `created`
    // before it uses the player.
    Player(const Settings& settings, const std::string& username, const std::string& country)
        : LiveDevice(settings, {.environment = "simulator"}) {
        harness.advance(50);
        Json data{{"username", username}, {"password", "pw & secret 1"}, {"email", username + "@example.com"},
                  {"name", username}, {"photoTag", 1}, {"countryName", country}, {"cumulativeScore", 0},
                  {"multiplier", Json::array()}};
        created = send([&](ParseCallback cb) { app->parse.createUser(data, std::move(cb)); });
        if (!isSuccess(created)) return;
        Json user = data;
        // The credentials are built from the data sent plus the id and session token in the reply,
        // so both must be added before the record is converted and saved.
        user["objectId"] = created.at("response").value("objectId", "");
        user["sessionToken"] = created.at("response").value("sessionToken", "");
        app->parse.saveUserCredentials(records::credentialsFromUser(user));
    }
    std::string id() const { return app->parse.getUserId().value_or(""); }
    template <class S>
    S* scene() {
        // Null while a scene of another type is current, which lets a wait poll this during a
        // scene change.
        return dynamic_cast<S*>(app->engine.scenes().currentScene());
    }

    Json created;
};

// Every pair of neighbours in score order, and `total` at the rank the pinned row names.
void expectBoard(ListModule& list, double total) {
    const auto& rows = list.records();
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_GE(rows[i - 1].value("cumulativeScore", 0.0), rows[i].value("cumulativeScore", 0.0)) << "row " << i + 1;
    const std::string rankText = list.ownRankText();
    // The prefix check stops the function before the number is parsed from the text after its five
    // characters.
    ASSERT_EQ(rankText.rfind("Rank ", 0), 0u) << rankText;
    const auto rank = static_cast<std::size_t>(std::stoi(rankText.substr(5)));
    ASSERT_GE(rank, 1u);
    // Both bounds must hold before `rank - 1` is used as an index.
    ASSERT_LE(rank, rows.size()) << "the pinned rank lies on a loaded page";
    EXPECT_EQ(rows[rank - 1].value("cumulativeScore", 0.0), total);
    // Strictly greater means tied players share the best rank: with 120, 105, 105 the rank for 105
    // must be 2, since at 3 the row above would be equal.
    if (rank >= 2) {
        EXPECT_GT(rows[rank - 2].value("cumulativeScore", 0.0), total);
    }
}

using RankingsHistoryWorld = WorldTest;

TEST_F(RankingsHistoryWorld, TwoDecidedMatchesShowOnBothBoardsAndInTheHistory) {
    Player ann(settings, "rank_ann_" + suffix, "Tonga");
    ASSERT_TRUE(isSuccess(ann.created)) << ann.created.dump();
    Player bob(settings, "rank_bob_" + suffix, "Samoa");
    ASSERT_TRUE(isSuccess(bob.created)) << bob.created.dump();

    // A country's total can already hold points from other players, so it is read before the
    // matches and later checks look for the increase. No row, or no reply in time, counts as 0.
    Json before = ann.send([&](ParseCallback cb) {
        ann.app->parse.getObjects("CountryRank", {{"where", {{"countryName", "Tonga"}}}}, std::move(cb));
    });
    const double tongaBefore = before.value("results", Json::array()).empty()
                                   ? 0
                                   : before.at("results").at(0).value("cumulativeScore", 0.0);
    // Ann wins 70 to 40, then loses 35 to 50.
    for (const auto& [annScore, bobScore] : {std::pair{"70", "40"}, std::pair{"35", "50"}}) {
        Json m = ann.send([&](ParseCallback cb) { cloud::createChallengeMatch(ann.app->parse, "IPL", bob.id(), std::move(cb)); });
        ASSERT_TRUE(isSuccess(m)) << m.dump();
        const std::string matchId = cloud::resultOf(m).value("objectId", "");
        ASSERT_TRUE(isSuccess(bob.send([&](ParseCallback cb) { cloud::joinChallengeMatch(bob.app->parse, matchId, std::move(cb)); })));
        ASSERT_TRUE(isSuccess(ann.send([&](ParseCallback cb) { cloud::setMyScore(ann.app->parse, matchId, annScore, std::move(cb)); })));
        Json done = bob.send([&](ParseCallback cb) { cloud::setMyScore(bob.app->parse, matchId, bobScore, std::move(cb)); });
        ASSERT_TRUE(isSuccess(done)) << done.dump();
        // The second score closes the match; the flag is compared as text, not as a boolean.
        ASSERT_EQ(cloud::resultOf(done).value("isCurrent", ""), "false");
    }

    ann.app->engine.scenes().gotoScene("RankingScene");
    ASSERT_TRUE(ann.waitFor([&] {
        auto* s = ann.scene<RankingScene>();
        return s && s->list() && !s->list()->records().empty() && !s->list()->ownRankText().empty() &&
               !ann.app->activityIndicator.isPlaying;
    }));
    ListModule* list = ann.scene<RankingScene>()->list();
    // Both of Ann's scores count, lost match included: 70 + 35 = 105. Bob's points go to Samoa.
    EXPECT_EQ(list->ownScoreText(), convertNumber(tongaBefore + 105));
    // The rank may lie past the first page: "Load More" until it is loaded.
    auto loadUpTo = [&](ListModule& l) {
        const int rank = std::stoi(l.ownRankText().substr(5));
        // Stops once the ranked row is loaded or the limit reaches 300, so a very low rank cannot
        // keep it paging.
        while (static_cast<int>(l.records().size()) < rank && l.limitSize() < 300) {
            const auto had = l.records().size();
            // The button is tapped by its text, so the list is first scrolled to its last row.
            l.listView()->scrollToIndex(l.listView()->numRows() - 1, 0);
            ann.harness.advance(100);
            ASSERT_TRUE(ann.harness.driver().execute("tap \"Load More\"").ok);
            // An alert also ends the wait, so a failed load does not use up the full waiting time;
            // the unchanged row count then leaves the loop.
            ASSERT_TRUE(ann.waitFor([&] { return l.records().size() > had || ann.harness.platform().openAlert(); }));
            if (l.records().size() == had) break;
        }
    };
    loadUpTo(*list);
    expectBoard(*list, tongaBefore + 105);

    ASSERT_TRUE(ann.harness.driver().execute("tap \"Personal\"").ok);
    // The same list object switches boards. Its class name must be checked too, because with a
    // Tonga total of 0 beforehand the country board also shows 105.
    ASSERT_TRUE(ann.waitFor([&] {
        return list->className() == ListModule::kPlayerBoard && !list->records().empty() &&
               !list->ownRankText().empty() && list->ownScoreText() == "105";
    }));
    loadUpTo(*list);
    expectBoard(*list, 105);
    // A record without the flag counts as a human player.
    for (const auto& r : list->records()) EXPECT_NE(r.value("isAgent", false), true);

    ann.app->engine.scenes().gotoScene("UserStatusScene");
    ASSERT_TRUE(ann.waitFor([&] {
        auto* s = ann.scene<UserStatusScene>();
        return s && s->list();
    }));
    const auto& rows = ann.scene<UserStatusScene>()->rows();
    // Ann's account is new, so her history holds just the two matches above, one won and one lost.
    ASSERT_EQ(rows.size(), 2u);
    ann.harness.advance(300);
    for (const char* text : {"You win!", "You lose!", "Just now"})
        EXPECT_TRUE(ann.harness.driver().onScreen(text)) << text;
}

}  // namespace
}  // namespace wickora::test
