// A score that could not reach the server survives a restart of the app and is stored by the
// real backend when the app starts again; the opponent then finds it and decides the match.
// Skipped when the world is not running (scripts/test always starts it).
#include <gtest/gtest.h>

#include "utilities/cloudFunctions.h"
#include "utilities/records.h"
#include "world_fixture.h"

namespace wickora::test {
namespace {

// Signs up and in on `live`; answers the user id, empty when the world does not answer.
std::string signUp(LiveApp& live, const std::string& user) {
    RestClient& parse = live.app->parse;
    Json data{{"username", user}, {"password", "pw pending 1"}, {"email", user + "@example.com"}, {"name", user},
              {"photoTag", 1}, {"countryName", "Kenya"}, {"multiplier", Json::array()}};
    if (!isSuccess(live.call([&](ParseCallback cb) { parse.createUser(data, std::move(cb)); }))) return "";
    Json login = live.call([&](ParseCallback cb) { parse.loginUser({{"username", user}, {"password", "pw pending 1"}}, std::move(cb)); });
    if (!isSuccess(login)) return "";
    parse.saveUserCredentials(records::credentialsFromUser(login.at("response")));
    return parse.getUserId().value_or("");
}

using PendingScoreLive = WorldTest;

TEST_F(PendingScoreLive, AScoreKeptWhileTheServerWasOutOfReachIsStoredAtTheNextStart) {
    const auto annDir = newDataDir("wickora-pending"), bobDir = newDataDir("wickora-pending");
    std::string matchId;
    {
        LiveApp a(settings, annDir), b(settings, bobDir);
        const std::string annId = signUp(a, "pend_ann_" + suffix);
        ASSERT_FALSE(annId.empty());
        const std::string bobId = signUp(b, "pend_bob_" + suffix);
        ASSERT_FALSE(bobId.empty());
        Json challenge = a.call([&](ParseCallback cb) { cloud::createChallengeMatch(a.app->parse, "IPL", bobId, std::move(cb)); });
        matchId = cloud::resultOf(challenge).value("objectId", "");
        ASSERT_FALSE(matchId.empty()) << challenge.dump();
        ASSERT_TRUE(isSuccess(b.call([&](ParseCallback cb) { cloud::joinChallengeMatch(b.app->parse, matchId, std::move(cb)); })));
    }
    {
        // Ann plays while her backend is out of reach: the score stays on her device.
        Settings unreachable = settings;
        unreachable.backendEndpoint = "http://127.0.0.1:9/1/";
        LiveApp a(unreachable, annDir);
        Json failed = a.call([&](ParseCallback cb) { a.app->pendingScores.submit(matchId, "33", std::move(cb)); });
        ASSERT_EQ(failed.value("code", 0), -1) << failed.dump();
        ASSERT_EQ(a.app->pendingScores.scoreFor(matchId), "33");
    }
    {
        LiveApp a(settings, annDir);  // the start sends it again
        for (int i = 0; i < 400 && a.app->pendingScores.has(matchId); ++i) a.engine->runtime().advance(50);
        EXPECT_FALSE(a.app->pendingScores.has(matchId));
    }
    LiveApp b(settings, bobDir);
    Json seen = b.call([&](ParseCallback cb) { cloud::getMatch(b.app->parse, matchId, std::move(cb)); });
    EXPECT_EQ(records::score(cloud::resultOf(seen), "player1"), 33);
    Json decided = b.call([&](ParseCallback cb) { cloud::setMyScore(b.app->parse, matchId, "20", std::move(cb)); });
    EXPECT_EQ(cloud::resultOf(decided).value("gameStatus", ""), "player1") << decided.dump();
}

}  // namespace
}  // namespace wickora::test
