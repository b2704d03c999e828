// Random matches against the local backend world, every player in this process on one virtual
// clock: two players paired by the search play to both results, and a lone player's search ends
// against a computer opponent. The quiz itself is not played here: each player enters the match
// screen with a score once the search has opened the quiz. Pushes are not relayed to headless
// devices, so the first player's MatchCompleted is delivered by hand, as the relay would.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "MatchScreen.h"
#include "MenuScene.h"
#include "main.h"
#include "support/HeadlessHarness.h"
#include "platform/headless/HeadlessPlatform.h"
#include "automation/ScreenReader.h"
#include "utilities/cloudFunctions.h"
#include "utilities/RandomFindingAnimation.h"
#include "utilities/records.h"
#include "world_fixture.h"

namespace wickora::test {
namespace {

struct Player {
    Player(tessel::VirtualClock& clock, const Settings& settings, const std::filesystem::path& dir) {
        tessel::EngineConfig config;
        config.resourceDir = WICKORA_SOURCE_DIR;
        config.dataDir = dir;
        engine = std::make_unique<tessel::Engine>(clock, std::move(config), tessel::headless::HeadlessPlatform::factory());
        platform = tessel::headless::HeadlessPlatform::of(*engine);
        app = startUp(*engine, StartUpOptions{.settings = settings});
    }
    ~Player() {
        app.reset();
        engine.reset();
    }
    std::string scene() const { return engine->scenes().currentSceneName(); }
    MatchScreen* matchScreen() const { return dynamic_cast<MatchScreen*>(engine->scenes().currentScene()); }
    RandomFindingAnimation& overlay() const { return *app->randomSearch.overlay.lock(); }

    std::unique_ptr<tessel::Engine> engine;
    tessel::headless::HeadlessPlatform* platform = nullptr;
    std::unique_ptr<App> app;
    std::vector<std::string> reasons;
};

class RandomMatch : public WorldTest {
protected:
    // Frame by frame on the shared clock; replies take no virtual time.
    void advance(double ms) {
        const double end = clock.nowMs() + ms;
        while (true) {
            for (auto& p : players) {
                const auto start = std::chrono::steady_clock::now();
                while (p->engine->runtime().step() && std::chrono::steady_clock::now() - start < std::chrono::seconds(15))
                    p->engine->network().waitForActivity(5);
            }
            if (clock.nowMs() >= end) break;
            clock.advanceTo(std::min(end, clock.nowMs() + tessel::Runtime::kFrameMs));
        }
    }
    Player& signUp(const std::string& name) {
        players.push_back(std::make_unique<Player>(clock, settings, newDataDir("wickora-match")));
        Player& p = *players.back();
        auto reply = std::make_shared<Json>();
        const std::string user = name + "_" + suffix;
        p.app->parse.createUser({{"username", user}, {"password", "pw-" + suffix}, {"email", user + "@example.com"},
                                 {"name", name}, {"photoTag", 2}, {"countryName", "India"}, {"cumulativeScore", 0},
                                 {"randomLimits", {{"lower", 1}, {"upper", 10}, {"pUpper", 5}}}, {"multiplier", Json::array()}},
                                [reply](const Json& r) { *reply = r; });
        advance(100);
        if (reply->value("code", 0) == -1) return p;
        auto login = std::make_shared<Json>();
        p.app->parse.loginUser({{"username", user}, {"password", "pw-" + suffix}}, [login](const Json& r) { *login = r; });
        advance(100);
        if (isSuccess(*login) && login->contains("response")) p.app->parse.saveUserCredentials(records::credentialsFromUser((*login)["response"]));
        p.engine->scenes().gotoScene("MenuScene");
        advance(300);
        return p;
    }
    void search(Player& p, const std::string& category) {
        p.overlay().createRandomMatch([&p](const std::string& reason) { p.reasons.push_back(reason); });
        advance(200);
        ASSERT_TRUE(p.platform->pressAlertButton(category == "IPL" ? "IPL" : "ICCWorldCup"));
        advance(100);
    }
    // Enters the match screen after the quiz, as the quiz screen would, with the match it was given.
    void finishQuiz(Player& p, double score) {
        auto* quiz = p.engine->scenes().currentScene();
        ASSERT_NE(quiz, nullptr);
        ASSERT_EQ(p.scene(), "QuestionScreen");
        p.engine->scenes().gotoScene("MatchScreen", tessel::SceneOptions{.params = {{"type", "done"},
                                                                                    {"result", lastMatch(p)},
                                                                                    {"score", score},
                                                                                    {"isFromQuestions", true}}});
        advance(300);
    }
    Json lastMatch(Player& p) {
        auto reply = std::make_shared<Json>();
        cloud::getMatch(p.app->parse, *p.app->randomSearch.activeMatchId, [reply](const Json& r) { *reply = r; });
        advance(100);
        Json m = cloud::resultOf(*reply);
        return m.is_array() && m.size() == 1 ? m[0] : m;
    }
    bool online(Player& p) { return p.app->parse.isUserLogin(); }

    tessel::VirtualClock clock;
    std::vector<std::unique_ptr<Player>> players;
};

TEST_F(RandomMatch, TwoPlayersArePairedAndBothSeeTheResult) {
    Player& ann = signUp("Ann");
    ASSERT_TRUE(online(ann));
    Player& bob = signUp("Bob");
    ASSERT_TRUE(online(bob));

    search(ann, "IPL");
    ASSERT_TRUE(ann.app->randomSearch.waitingMatchId.has_value()) << "another search was waiting in IPL";
    const std::string matchId = *ann.app->randomSearch.waitingMatchId;
    search(bob, "IPL");
    EXPECT_EQ(bob.app->randomSearch.activeMatchId.value_or(""), matchId);  // joined Ann's match at once
    advance(6000);
    EXPECT_EQ(bob.scene(), "QuestionScreen");
    EXPECT_EQ(ann.scene(), "MenuScene");  // still waiting: no push reaches a headless device
    advance(5000);                        // Ann's countdown ends; matchOrDelete hands her the joined match
    advance(5500);
    EXPECT_EQ(ann.scene(), "QuestionScreen");

    finishQuiz(bob, 30);
    EXPECT_EQ(bob.matchScreen()->statusLine()->text(), "Ann is playing, please wait for a while");
    EXPECT_FALSE(bob.matchScreen()->resultButtonsShown());
    finishQuiz(ann, 50);
    EXPECT_EQ(ann.matchScreen()->statusLine()->text(), "You win!");
    EXPECT_TRUE(ann.matchScreen()->rateFlag());
    EXPECT_EQ(ann.matchScreen()->totalRow().opponent->text(), "30");

    tessel::NotificationEvent completed;
    completed.alert = "Ann has finished the match";
    completed.custom = {{"condition", "MatchCompleted"}, {"matchId", matchId}};
    bob.platform->deliverPush(completed);
    advance(500);
    EXPECT_EQ(bob.matchScreen()->statusLine()->text(), "You lose!");
    EXPECT_EQ(bob.matchScreen()->totalRow().opponent->text(), "50");
    EXPECT_EQ(bob.matchScreen()->totalRow().own->text(), "30");
}

TEST_F(RandomMatch, LonePlayerMeetsAComputerOpponentAndIsOfferedPlay) {
    Player& cat = signUp("Cat");
    ASSERT_TRUE(online(cat));
    search(cat, "Questions");
    ASSERT_TRUE(cat.app->randomSearch.waitingMatchId.has_value()) << "another search was waiting in Questions";
    advance(10500);  // nobody joins: at 00:00 the server seats a computer opponent
    advance(5500);
    ASSERT_EQ(cat.scene(), "QuestionScreen");
    finishQuiz(cat, 40);
    auto* screen = cat.matchScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(screen->status(), "");  // the agent's score is in at once: the result shows
    EXPECT_TRUE(screen->resultButtonsShown());
    const auto texts = tessel::headless::ScreenReader(cat.engine->stage()).visibleTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Play"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "New challenge"), texts.end());
    const Json match = lastMatch(cat);
    EXPECT_TRUE(records::player(match, "player2").value("isAgent", false));
}

}  // namespace
}  // namespace wickora::test
