#pragma once
// Players of the local backend world in one process: headless apps on one virtual clock with the
// real network, each with a relay poller that brings the pushes held for its own device token
// (as the phone's push service would), and a fixture that signs them up onto the menu.
//
// Pushes: a headless device does not long-poll the relay, so each player here has a small relay
// poller (RelayPoller below) that asks the relay every 250 virtual ms, over real HTTP, for the
// pushes held for that player's own device token and hands them to the app through
// HeadlessPlatform::deliverPush, as the phone's push service would. Each player binds a token of
// its own as an Android device does (userDevice "android" + deviceToken on the user record).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "MatchScreen.h"
#include "QuestionScreen.h"
#include "Question/Question.h"
#include "Question/QuestionController.h"
#include "main.h"
#include "platform/headless/HeadlessCommands.h"
#include "support/HeadlessHarness.h"
#include "utilities/RandomFindingAnimation.h"
#include "utilities/records.h"
#include "world_fixture.h"

namespace wickora::test {

using tessel::headless::HeadlessHarness;

constexpr double kPollMs = 250;
constexpr double kReplyWaitMs = 15000;  // virtual time a step may take waiting on replies

// Fetches the pushes held for one device token and delivers them to that device.
class RelayPoller {
public:
    RelayPoller(HeadlessHarness& h, std::string relayUrl, std::string token)
        : h_(h), url_(std::move(relayUrl) + "poll?token=" + token + "&timeout=0") {
        h_.engine().runtime().every(kPollMs, 0, [this](const tessel::TimerEvent&) { poll(); }, &life_);
    }
    bool brought(const std::string& condition) const {
        return std::find(conditions_.begin(), conditions_.end(), condition) != conditions_.end();
    }

private:
    void poll() {
        if (inFlight_) return;
        inFlight_ = true;
        tessel::HttpRequest req;
        req.url = url_;
        req.timeoutMs = 5000;
        h_.engine().network().request(
            std::move(req),
            [this](const tessel::HttpEvent& e) {
                if (e.phase != tessel::HttpEvent::Phase::Ended) return;
                inFlight_ = false;
                if (e.isError || e.status != 200) return;
                const Json list = Json::parse(e.body, nullptr, false);
                if (!list.is_array()) return;
                for (const auto& push : list) deliver(push);
            },
            &life_);
    }
    void deliver(const Json& push) {
        if (!push.is_object()) return;
        tessel::NotificationEvent n;
        n.alert = push.value("alert", "");
        n.sound = push.value("sound", "");
        n.badge = push.value("badge", 0);
        n.custom = push.value("custom", Json::object());
        conditions_.push_back(n.custom.value("condition", ""));
        h_.platform().deliverPush(n);
    }

    HeadlessHarness& h_;
    std::string url_;
    bool inFlight_ = false;
    std::vector<std::string> conditions_;
    tessel::Lifetime life_;
};

struct LivePlayer {
    LivePlayer(tessel::VirtualClock& clock, const Settings& settings, std::function<void(double)> pumpAll)
        : harness(tessel::headless::HarnessOptions{.resourceDir = WICKORA_SOURCE_DIR, .liveNetwork = true}, &clock),
          // Every player's time moves whichever player's driver acts.
          driver(harness.engine(), harness.platform().automation(), std::move(pumpAll)) {
        tessel::headless::addHeadlessCommands(driver, harness.platform());
        app = startUp(harness.engine(), StartUpOptions{.settings = settings});
    }
    ~LivePlayer() {
        poller.reset();
        app.reset();
    }
    std::string scene() { return harness.engine().scenes().currentSceneName(); }
    MatchScreen* matchScreen() { return dynamic_cast<MatchScreen*>(harness.engine().scenes().currentScene()); }
    QuestionController* quiz() {
        auto* screen = dynamic_cast<QuestionScreen*>(harness.engine().scenes().currentScene());
        return screen ? screen->controller() : nullptr;
    }
    bool shows(const std::string& text) {
        const auto texts = driver.visibleTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    bool run(const std::string& line) {
        const bool ok = driver.run(line);
        if (!ok) ADD_FAILURE() << driver.lastFailure();
        return ok;
    }

    HeadlessHarness harness;
    tessel::Driver driver;
    std::unique_ptr<App> app;
    std::unique_ptr<RelayPoller> poller;
};

class MatchFlow : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        if (IsSkipped()) return;
        // The relay's address is the world's, not the client's: read it from the same file.
        std::ifstream in(worldSettingsFile());
        relayUrl = Json::parse(in, nullptr, false).value("pushRelayUrl", "");
        if (relayUrl.empty()) GTEST_SKIP() << "the settings file names no push relay";
    }
    void TearDown() override { players.clear(); }

    void advanceAll(double ms) {
        std::vector<HeadlessHarness*> hs;
        for (auto& p : players) hs.push_back(&p->harness);
        HeadlessHarness::advanceTogether(hs, ms);
    }
    bool waitFor(LivePlayer& p, const std::function<bool()>& done, double ms) { return p.driver.waitUntil(done, ms); }

    // A new account signed in while the splash runs, so the menu opens signed in; nullptr when
    // the world does not answer.
    LivePlayer* signUp(const std::string& name) {
        players.push_back(std::make_unique<LivePlayer>(clock, settings, [this](double ms) { advanceAll(ms); }));
        LivePlayer& p = *players.back();
        const std::string user = name + "_" + suffix;
        const std::string token = "wickora-it-" + suffix + "-" + name;
        auto created = std::make_shared<Json>();
        p.app->parse.createUser({{"username", user}, {"password", "pw-" + suffix}, {"email", user + "@example.com"},
                                 {"name", name}, {"photoTag", 2}, {"countryName", "India"},
                                 {"userDevice", "android"}, {"deviceToken", token},
                                 {"randomLimits", {{"lower", 1}, {"upper", 10}, {"pUpper", 5}}}, {"multiplier", Json::array()}},
                                [created](const Json& r) { *created = r; });
        if (!waitFor(p, [created] { return !created->is_null(); }, kReplyWaitMs) || !isSuccess(*created)) return nullptr;
        auto login = std::make_shared<Json>();
        p.app->parse.loginUser({{"username", user}, {"password", "pw-" + suffix}}, [login](const Json& r) { *login = r; });
        if (!waitFor(p, [login] { return !login->is_null(); }, kReplyWaitMs) || !isSuccess(*login)) return nullptr;
        p.app->parse.saveUserCredentials(records::credentialsFromUser((*login)["response"]));
        p.poller = std::make_unique<RelayPoller>(p.harness, relayUrl, token);
        if (!p.run("wait-scene MenuScene 5000")) return nullptr;
        // The menu's fade and its games list load end before anyone taps.
        p.run("wait 500");
        if (!waitFor(p, [&p] { return !p.app->activityIndicator.isPlaying; }, kReplyWaitMs)) return nullptr;
        return &p;
    }

    // "Play" on the menu, then the category in the alert.
    void startSearch(LivePlayer& p, const std::string& categoryButton) {
        ASSERT_TRUE(p.run("tap \"Play\""));
        ASSERT_TRUE(p.run("expect-alert \"In which category you want to play?\""));
        ASSERT_TRUE(p.run("alert \"" + categoryButton + "\""));
    }

    // Taps the right answer, or a wrong one, on the card on screen.
    void answer(LivePlayer& p, bool right) {
        auto* quiz = p.quiz();
        ASSERT_TRUE(quiz && quiz->question) << "no question card on " << p.scene();
        const auto& answers = quiz->question->answers();
        const auto it = std::find_if(answers.begin(), answers.end(), [right](const AnswerEntry& a) { return a.correct == right; });
        ASSERT_NE(it, answers.end());
        ASSERT_TRUE(p.run("tap id=answer" + std::to_string(it - answers.begin() + 1)));
    }
    // The card after `position`, or the match screen after the last card.
    bool nextCard(LivePlayer& p, int position) {
        return waitFor(p, [&p, position] { return !p.quiz() || p.quiz()->position() > position; }, 5000);
    }

    tessel::VirtualClock clock;
    std::string relayUrl;
    std::vector<std::unique_ptr<LivePlayer>> players;
};

}  // namespace wickora::test
