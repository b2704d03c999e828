// Frame times at 640 x 1136 of every registered scene of the Wickora app, brought up in the
// headless harness with canned backend replies: the game loop's screens by hand (each row says
// what it shows), every other scene as it opens from the menu with its requests unanswered.
// Per screen:
// - steady: only the clock moves, so only sprites animate;
// - changed: one text rewritten per frame (the timer or a countdown where the screen has one; on
//   the menu with 20 games and the friends list with 30 friends, the list scrolled further, its
//   rows made as they come into view), the runtime not stepped, so a screen stays where it was
//   brought;
// - first: the first frame drawn by a renderer that has drawn nothing yet (pictures decoded). The
//   headless platform sets the heap up as the simulator's window does (platform/HeapPages.h), so
//   the pictures land in memory that earlier frames freed, not in fresh pages.
// "playing" steps the runtime one app frame (16.7 ms) before each of 240 frames (360 for 3-2-1-GO)
// of the animated screens (the search doors closing and its countdown, 3-2-1-GO into the quiz, the
// question timer, a result, the rankings' busy spinner reaching row after row of its sheet) and
// reports the median, the worst frame, the frames over 1 ms and the first frame; stepping is not
// timed, nor is the renderer's work between frames (Renderer::betweenFrames, called after each
// frame as the simulator's loop calls it once a frame is presented, and before the first timed
// frame until none remains, as the loop does while a screen stays up). The doors and 3-2-1-GO
// start on a renderer that has drawn the screen before them (the menu under the category choice;
// the waiting overlay), so their first frame is the one a player sees and is timed with the others;
// the timer and the result start on a screen drawn once, untimed.
// "start/menu" is the headless start to the menu's first drawn frame.
// Frames are drawn over the kept last frame, as the renderer does; WICKORA_BENCH_FULL=1 draws
// every frame whole, the reference. Left out: native widgets (alerts, fields, web views), which
// the platform draws, and the window's own presenting of a frame.
// Run: build/bench/screens_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "App.h"
#include "FriendListScene.h"
#include "MatchScreen.h"
#include "Question/Counter.h"
#include "Question/Question.h"
#include "Question/QuestionController.h"
#include "Question/Timer.h"
#include "QuestionScreen.h"
#include "config.h"
#include "main.h"
#include "support/HeadlessHarness.h"
#include "render/Renderer.h"
#include "utilities/GamesScrollView.h"
#include "utilities/RandomFindingAnimation.h"
#include "widget/TableView.h"

namespace {

using wickora::Json;
using tessel::FakeReply;
using tessel::HttpRequest;

// ---- Canned backend records ----

Json player(const std::string& id, const std::string& name) {
    return {{"__type", "Object"}, {"className", "_User"}, {"objectId", id}, {"username", name}, {"countryName", "India"}};
}

Json question(int i) {
    const std::string n = std::to_string(i);
    return {{"question", "Who scored the fastest fifty in the final of season " + n + "?"},
            {"answer", "Right " + n},
            {"pOptions", {"Wrong " + n + "a", "Wrong " + n + "b", "Wrong " + n + "c"}},
            {"answerDetails", "Because " + n + "."}};
}

// A random match of "u-me" (player1) against "u-bob", five questions keyed "0" to "4".
Json match(Json extra = Json::object()) {
    Json data = Json::object();
    for (int i = 0; i < 5; ++i) data[std::to_string(i)] = question(i + 1);
    Json m{{"objectId", "m1"},       {"matchCategory", "IPL"},       {"isWaiting", false},
           {"isCurrent", "true"},    {"matchData", data},            {"player1", player("u-me", "me")},
           {"player2", player("u-bob", "bob")}};
    m.update(extra);
    return m;
}

Json practice() {
    Json data = Json::array();
    for (int i = 0; i < 5; ++i) data.push_back(question(i + 1));
    return {{"matchData", data}, {"matchCategory", "Practice"}};
}

FakeReply result(const Json& value) { return FakeReply{200, Json{{"result", value}}.dump()}; }

// ---- One app per screen ----

struct ScreenApp {
    ScreenApp()
        : harness({.resourceDir = WICKORA_SOURCE_DIR, .device = iPhone(), .contentWidth = wickora::contentWidthFor("iPhone")}) {
        wickora::StartUpOptions options;
        // Test doubles: every request goes to the fake transport.
        options.settings.backendEndpoint = "https://backend.invalid/1/";
        options.settings.applicationId = "bench-app";
        options.settings.restApiKey = "bench-rest";
        app = wickora::startUp(harness.engine(), std::move(options));
        advance(50);
    }
    ~ScreenApp() { app.reset(); }
    ScreenApp(const ScreenApp&) = delete;
    ScreenApp& operator=(const ScreenApp&) = delete;

    static tessel::DeviceFacts iPhone() {
        tessel::DeviceFacts d;
        d.model = "iPhone";
        d.environment = "simulator";
        d.platformName = "iPhone OS";
        d.pixelWidth = 640;
        d.pixelHeight = 1136;
        return d;
    }
    void advance(double ms) { harness.advance(ms); }
    void signIn() {
        app->parse.setSessionToken("r:bench-session");
        app->parse.setUserId("u-me");
        app->parse.setUsername("me");
        app->parse.setUserCountry("India");
        harness.transport().on("POST", "functions/getMyMatches", [](const HttpRequest&) {
            return result(Json::array({match(), match({{"objectId", "m2"}, {"isWaiting", true}})}));
        });
    }
    void enter(const std::string& scene, Json params = Json::object()) {
        app->engine.scenes().gotoScene(scene, tessel::SceneOptions{.params = std::move(params)});
        advance(300);
    }
    std::string scene() { return app->engine.scenes().currentSceneName(); }
    wickora::QuestionScreen* quiz() { return dynamic_cast<wickora::QuestionScreen*>(app->engine.scenes().currentScene()); }
    bool answer(const std::string& function, FakeReply reply) {
        const bool ok = harness.transport().respondTo("/functions/" + function, std::move(reply));
        advance(20);
        return ok;
    }
    std::shared_ptr<wickora::RandomFindingAnimation> overlay() { return app->randomSearch.overlay.lock(); }

    tessel::headless::HeadlessHarness harness;
    std::unique_ptr<wickora::App> app;
};

// A screen brought up and settled, with what its changed frame rewrites: a text, or on a
// screen without one, the topmost object nudged by a pixel.
struct BuiltScreen {
    std::unique_ptr<ScreenApp> app;
    tessel::Text* changing = nullptr;
    tessel::DisplayObject* moving = nullptr;
    std::string problem;  // why it could not be built; empty when it was
    std::function<void(int frame)> step{};  // the changed frame's own change, when it has one
    // For "playing": what starts the animation on the screen built, and what happens before a
    // given frame of it (a reply arriving); null when the screen is built already playing.
    std::function<bool()> start{};
    std::function<void(int frame)> during{};
};

// Every visible text under `group`, depth first.
void visibleTexts(tessel::Group& group, std::vector<tessel::Text*>& out) {
    for (const auto& child : group.children()) {
        if (!child->isVisible()) continue;
        if (auto* t = dynamic_cast<tessel::Text*>(child.get())) out.push_back(t);
        else if (auto* g = dynamic_cast<tessel::Group*>(child.get())) visibleTexts(*g, out);
    }
}

// The visible text named `name`, else the first visible one that shows something.
tessel::Text* findText(tessel::Group& root, const std::string& name) {
    std::vector<tessel::Text*> texts;
    visibleTexts(root, texts);
    for (auto* t : texts)
        if (!name.empty() && t->name == name) return t;
    for (auto* t : texts)
        if (!t->text().empty()) return t;
    return nullptr;
}

tessel::Text* findCounterText(tessel::Group& group) {
    for (const auto& child : group.children()) {
        if (auto* c = dynamic_cast<wickora::Counter*>(child.get())) return &c->display();
        if (auto* g = dynamic_cast<tessel::Group*>(child.get()))
            if (auto* t = findCounterText(*g)) return t;
    }
    return nullptr;
}

BuiltScreen failed(std::string why) { return BuiltScreen{nullptr, nullptr, nullptr, std::move(why)}; }

tessel::DisplayObject* topmostVisible(tessel::Group& group) {
    const auto& children = group.children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->isVisible()) return it->get();
    return nullptr;
}

BuiltScreen finish(std::unique_ptr<ScreenApp> a, const std::string& expectScene, tessel::Text* changing = nullptr,
                   const std::string& preferName = "") {
    if (a->scene() != expectScene) return failed("expected scene " + expectScene + ", on " + a->scene());
    auto& root = a->harness.engine().stage().root();
    if (!changing) changing = findText(root, preferName);
    tessel::DisplayObject* moving = changing ? nullptr : topmostVisible(a->app->engine.scenes().currentScene()->view());
    if (!changing && !moving) return failed("nothing visible to change on " + expectScene);
    return BuiltScreen{std::move(a), changing, moving, ""};
}

// ---- The screens ----

BuiltScreen splash() {
    auto a = std::make_unique<ScreenApp>();
    a->advance(1600);  // the half slid down, the logo faded in, the menu not yet opened
    return finish(std::move(a), "Splash");
}

BuiltScreen menuGuest() {
    auto a = std::make_unique<ScreenApp>();
    a->advance(2500);  // through the splash, as a first launch; the guest prompt is up
    return finish(std::move(a), "MenuScene");
}

BuiltScreen menuSignedIn() {
    auto a = std::make_unique<ScreenApp>();
    a->signIn();
    a->enter("MenuScene");
    a->advance(500);
    return finish(std::move(a), "MenuScene");
}

// Twenty games of the player's turn under the menu; the changed frame scrolls the list a pixel
// further each time, as a finger dragging it would.
BuiltScreen menuWithRows() {
    auto a = std::make_unique<ScreenApp>();
    a->signIn();
    a->harness.transport().clearHandlers();
    a->harness.transport().on("POST", "functions/getMyMatches", [](const HttpRequest&) {
        Json list = Json::array();
        for (int i = 0; i < 20; ++i) {
            Json m = match({{"objectId", "m" + std::to_string(i)}});
            m["player2"] = player("u-" + std::to_string(i), "opponent" + std::to_string(i));
            list.push_back(m);
        }
        return result(list);
    });
    a->enter("MenuScene");
    a->advance(500);
    auto view = a->app->GamesScrollViewModule.group();
    if (!view || !view->table() || view->table()->numRows() != 20) return failed("the menu shows no list of 20 games");
    tessel::TableView* table = view->table();
    BuiltScreen b = finish(std::move(a), "MenuScene");
    b.step = [table](int frame) { table->scrollToY(-(frame % 400) * 0.5, 0); };
    return b;
}

// Thirty friends (pictures not yet downloaded, so placeholders); the changed frame scrolls on.
BuiltScreen friendsWithRows() {
    auto a = std::make_unique<ScreenApp>();
    a->signIn();
    a->harness.transport().on("POST", "functions/getMyFriends", [](const HttpRequest&) {
        Json list = Json::array();
        for (int i = 0; i < 30; ++i) list.push_back(player("u-f" + std::to_string(i), "friend" + std::to_string(i)));
        return result(list);
    });
    a->enter("FriendListScene");
    a->advance(500);
    auto* screen = dynamic_cast<wickora::FriendListScene*>(a->app->engine.scenes().currentScene());
    if (!screen || !screen->table() || screen->table()->numRows() != 30) return failed("the friends list shows no 30 rows");
    tessel::TableView* table = screen->table();
    BuiltScreen b = finish(std::move(a), "FriendListScene");
    b.step = [table](int frame) { table->scrollToY(-(frame % 2000) * 0.5, 0); };
    return b;
}

BuiltScreen categoryChoice() {
    auto a = std::make_unique<ScreenApp>();
    a->signIn();
    a->enter("MenuScene");
    if (!a->harness.driver().execute("tap \"Play\"").ok) return failed("no Play button on the menu");
    a->advance(300);
    auto* alert = a->harness.platform().openAlert();
    if (!alert) return failed("Play opened no category choice");
    return finish(std::move(a), "MenuScene");
}

// Signed in on the menu with the category choice up, the search not yet sent.
std::unique_ptr<ScreenApp> choosingCategory(std::string& why) {
    auto a = std::make_unique<ScreenApp>();
    a->signIn();
    a->enter("MenuScene");
    auto overlay = a->overlay();
    if (!overlay) {
        why = "the menu made no search overlay";
        return nullptr;
    }
    overlay->createRandomMatch();
    a->advance(300);
    return a;
}

// Signed in on the menu, a search in IPL waiting for an opponent, `waitedMs` into its countdown.
std::unique_ptr<ScreenApp> searching(std::string& why, double waitedMs = 2300) {
    auto a = choosingCategory(why);
    if (!a) return nullptr;
    if (!a->harness.platform().pressAlertButton("IPL")) {
        why = "no IPL button in the category choice";
        return nullptr;
    }
    a->advance(20);
    if (!a->answer("joinRandomNewGame", result(match({{"isWaiting", true}})))) {
        why = "the search sent no joinRandomNewGame";
        return nullptr;
    }
    a->advance(waitedMs);
    return a;
}

BuiltScreen searchOverlay() {
    std::string why;
    auto a = searching(why);
    if (!a) return failed(why);
    auto overlay = a->overlay();
    return finish(std::move(a), "MenuScene", overlay ? overlay->countdownText() : nullptr);
}

// The search just sent: the doors start to close over the menu.
BuiltScreen searchStart() {
    std::string why;
    auto a = searching(why, 0);
    if (!a) return failed(why);
    auto overlay = a->overlay();
    return finish(std::move(a), "MenuScene", overlay ? overlay->countdownText() : nullptr);
}

// Playing from the menu as IPL is chosen: the doors close over it; the search's reply comes
// before the second frame.
BuiltScreen searchStartPlaying() {
    std::string why;
    auto a = choosingCategory(why);
    if (!a) return failed(why);
    ScreenApp* app = a.get();
    BuiltScreen b = finish(std::move(a), "MenuScene");
    b.start = [app] { return app->harness.platform().pressAlertButton("IPL"); };
    b.during = [app](int frame) {
        if (frame == 1) app->harness.transport().respondTo("/functions/joinRandomNewGame", result(match({{"isWaiting", true}})));
    };
    return b;
}

// Playing from the waiting overlay as the opponent joins: 3-2-1-GO, then the fade into the quiz.
BuiltScreen countdownPlaying() {
    std::string why;
    auto a = searching(why);
    if (!a) return failed(why);
    ScreenApp* app = a.get();
    BuiltScreen b = finish(std::move(a), "MenuScene");
    b.start = [app] {
        tessel::NotificationEvent joined;
        joined.custom = {{"condition", "MatchJoined"}, {"matchId", "m1"}};
        app->harness.platform().deliverPush(joined);
        return true;
    };
    b.during = [app](int frame) {
        if (frame == 1) app->harness.transport().respondTo("/functions/matchOrDelete", result(match()));
    };
    return b;
}

// The opponent joined: the overlay shows both players and counts 3-2-1-GO into the quiz.
BuiltScreen countdown() {
    std::string why;
    auto a = searching(why);
    if (!a) return failed(why);
    tessel::NotificationEvent joined;
    joined.custom = {{"condition", "MatchJoined"}, {"matchId", "m1"}};
    a->harness.platform().deliverPush(joined);
    a->advance(20);
    if (!a->answer("matchOrDelete", result(match()))) return failed("the joined push sent no matchOrDelete");
    a->advance(1200);  // "3" on screen
    tessel::Text* digits = findCounterText(a->harness.engine().stage().root());
    if (!digits) return failed("no 3-2-1-GO counter on screen");
    return finish(std::move(a), "MenuScene", digits);
}

BuiltScreen quiz(const Json& params, double settleMs) {
    auto a = std::make_unique<ScreenApp>();
    a->app->engine.scenes().gotoScene("QuestionScreen", {.params = params});
    a->advance(settleMs);
    auto* screen = a->quiz();
    if (!screen || !screen->controller() || !screen->controller()->question) return failed("no question card on screen");
    auto* timer = screen->controller()->question->timer();
    return finish(std::move(a), "QuestionScreen", timer ? &timer->display() : nullptr);
}

BuiltScreen questionMatch() { return quiz({{"result", match()}}, 3010); }  // after the start pause
BuiltScreen questionPractice() { return quiz({{"result", practice()}, {"type", "practice"}}, 500); }

// The result after the player's quiz; gameStatus null: the opponent has not played yet.
BuiltScreen matchResult(const char* gameStatus) {
    auto a = std::make_unique<ScreenApp>();
    a->signIn();
    Json m = match();
    a->enter("MatchScreen", {{"type", "done"}, {"result", m}, {"score", 90}, {"isFromQuestions", true}});
    Json reply = m;
    reply["player1Score"] = 90;
    if (gameStatus) reply.update({{"player2Score", 55}, {"gameStatus", gameStatus}});
    if (!a->answer("setMyScore", result(reply))) return failed("the match screen sent no setMyScore");
    a->advance(300);
    return finish(std::move(a), "MatchScreen", nullptr, "statusLine");
}

BuiltScreen matchPractice() {
    auto a = std::make_unique<ScreenApp>();
    Json done = Json::object();
    for (int i = 0; i < 5; ++i) done[std::to_string(i)] = i % 2;
    a->enter("MatchScreen", {{"type", "practice"},
                             {"isPracticeDone", true},
                             {"score", 30},
                             {"result", {{"matchData", done}, {"matchCategory", "Practice"}}}});
    a->advance(300);
    return finish(std::move(a), "MatchScreen");
}

// A registered scene that no case above brings up: entered signed in from the menu with its
// requests left unanswered, so it shows what it shows while it waits for the backend.
BuiltScreen entered(const std::string& scene) {
    auto a = std::make_unique<ScreenApp>();
    a->signIn();
    a->enter("MenuScene");
    a->enter(scene);
    a->advance(500);
    return finish(std::move(a), scene);
}

struct ScreenCase {
    std::string name;
    std::string scene;  // the registered scene on screen
    std::string shows;
    std::function<BuiltScreen()> build;
    std::function<BuiltScreen()> playing{};  // the screen for "playing/", when it differs
};

// The game loop's screens by hand, then every other registered scene as it opens.
std::vector<ScreenCase> screenCases(const std::vector<std::string>& registered) {
    std::vector<ScreenCase> cases = {
        {"splash", "Splash", "the splash 1.6 s in: the half slid down, the logo faded in", splash},
        {"menu_guest", "MenuScene", "the menu after a first launch, the guest prompt up", menuGuest},
        {"menu_signed_in", "MenuScene", "the menu signed in, two games listed", menuSignedIn},
        {"menu_20_rows", "MenuScene", "the menu with 20 games; changed: the list scrolled", menuWithRows},
        {"friends_30_rows", "FriendListScene", "the friends list with 30 friends; changed: the list scrolled",
         friendsWithRows},
        {"category_choice", "MenuScene", "the menu under the category choice (a native alert, not drawn)",
         categoryChoice},
        {"search_start", "MenuScene", "the search sent: the doors closing over the menu", searchStart,
         searchStartPlaying},
        {"search_overlay", "MenuScene", "the search waiting, doors closed, its countdown running", searchOverlay},
        {"countdown", "MenuScene", "an opponent joined: both players and 3-2-1-GO", countdown, countdownPlaying},
        {"question_match", "QuestionScreen", "a match question, its timer running", questionMatch},
        {"question_practice", "QuestionScreen", "a practice question", questionPractice},
        {"match_waiting", "MatchScreen", "the result, the opponent yet to play", [] { return matchResult(nullptr); }},
        {"match_won", "MatchScreen", "the result, won", [] { return matchResult("player1"); }},
        {"match_lost", "MatchScreen", "the result, lost", [] { return matchResult("player2"); }},
        {"match_tied", "MatchScreen", "the result, tied", [] { return matchResult("tie"); }},
        {"match_practice", "MatchScreen", "the practice result", matchPractice},
    };
    for (const auto& scene : registered) {
        if (std::any_of(cases.begin(), cases.end(), [&](const ScreenCase& c) { return c.scene == scene; })) continue;
        cases.push_back({"scene_" + scene, scene, "entered from the menu, its requests unanswered",
                         [scene] { return entered(scene); }});
    }
    return cases;
}

// ---- Timing ----

// Each screen is built once, on the first benchmark that needs it, and kept for the others.
class ScreenSet {
public:
    BuiltScreen& get(const ScreenCase& c) {
        auto it = built_.find(c.name);
        if (it == built_.end()) {
            BuiltScreen b;
            try {
                b = c.build();
            } catch (const std::exception& e) {
                b = failed(std::string("building threw: ") + e.what());
            }
            it = built_.emplace(c.name, std::move(b)).first;
        }
        return it->second;
    }

private:
    std::map<std::string, BuiltScreen> built_;
};

void renderFrames(benchmark::State& state, const std::string& name, BuiltScreen& s, bool change) {
    if (!s.problem.empty()) {
        state.SkipWithError(("screen not built: " + s.problem).c_str());
        return;
    }
    auto& engine = s.app->harness.engine();
    auto& clock = s.app->harness.clock();
    tessel::Renderer renderer(engine.directories());
    if (const char* full = std::getenv("WICKORA_BENCH_FULL"); full && *full == '1') renderer.setFullRepaint(true);
    tessel::PixelBuffer frame;
    renderer.renderStage(engine.stage(), frame);  // warm the picture and text caches
    renderer.renderStage(engine.stage(), frame);
    if (!renderer.lastError().empty()) {
        state.SkipWithError(("first frames: " + renderer.lastError()).c_str());
        return;
    }
    // To look at what is timed: WICKORA_BENCH_SHOTS=DIR writes each screen as DIR/NAME.png.
    if (const char* dir = std::getenv("WICKORA_BENCH_SHOTS"); dir && *dir && !change)
        renderer.writePng(frame, std::string(dir) + "/" + name + ".png");
    const std::string original = s.changing ? s.changing->text() : "";
    const double originalX = s.moving ? s.moving->x() : 0;
    int n = 0;
    for (auto _ : state) {
        clock.advanceTo(clock.nowMs() + tessel::Runtime::kFrameMs);
        if (change && s.step) {
            s.step(++n);
        } else if (change && s.changing) {
            char digits[16];
            std::snprintf(digits, sizeof digits, "%02d", ++n % 60);
            s.changing->setText(digits);
        } else if (change) {
            s.moving->setX(originalX + (++n % 2));
        }
        renderer.renderStage(engine.stage(), frame);
        benchmark::DoNotOptimize(frame.data.data());
    }
    if (s.changing) s.changing->setText(original);
    if (s.moving) s.moving->setX(originalX);
}

void reportFrames(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["worst_ms"] = ms.back();
}

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Frames of a screen while its runtime really plays, one app frame stepped before each.
void playFrames(benchmark::State& state, const ScreenCase& c) {
    BuiltScreen s;
    try {
        s = c.playing ? c.playing() : c.build();
    } catch (const std::exception& e) {
        s = failed(std::string("building threw: ") + e.what());
    }
    if (!s.problem.empty()) {
        state.SkipWithError(("screen not built: " + s.problem).c_str());
        return;
    }
    auto& engine = s.app->harness.engine();
    tessel::Renderer renderer(engine.directories());
    if (const char* full = std::getenv("WICKORA_BENCH_FULL"); full && *full == '1') renderer.setFullRepaint(true);
    tessel::PixelBuffer frame;
    renderer.renderStage(engine.stage(), frame);  // the screen before, as it was on screen
    // It stays up for a while (the category choice, the waiting overlay): the window's loop goes
    // on with the work between frames until none remains.
    for (int i = 0; i < 100 && renderer.betweenFrames(engine.stage()); ++i) {
    }
    if (s.start && !s.start()) {
        state.SkipWithError("the animation could not be started");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        if (s.during) s.during(static_cast<int>(ms.size()));
        s.app->advance(tessel::Runtime::kFrameMs);
        const auto t0 = std::chrono::steady_clock::now();
        renderer.renderStage(engine.stage(), frame);
        benchmark::DoNotOptimize(frame.data.data());
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(took);
        ms.push_back(took * 1000);
        renderer.betweenFrames(engine.stage());  // as the window's loop does once the frame is on screen; untimed
    }
    // WICKORA_BENCH_FRAMES=1 lists every frame's time, in order, to see where the slow ones fall.
    if (const char* each = std::getenv("WICKORA_BENCH_FRAMES"); each && *each == '1')
        for (std::size_t i = 0; i < ms.size(); ++i) std::fprintf(stderr, "%s frame %zu: %.3f ms\n", c.name.c_str(), i, ms[i]);
    state.counters["over_1ms"] = static_cast<double>(std::count_if(ms.begin(), ms.end(), [](double v) { return v > 1; }));
    if (!ms.empty()) state.counters["first_ms"] = ms.front();
    reportFrames(state, ms);
}

// The first frame of a screen, drawn by a renderer that has drawn nothing yet: every picture
// decoded and resampled, every text laid out. The font configuration is the process's, built once.
void firstFrames(benchmark::State& state, BuiltScreen& s) {
    if (!s.problem.empty()) {
        state.SkipWithError(("screen not built: " + s.problem).c_str());
        return;
    }
    auto& engine = s.app->harness.engine();
    std::vector<double> ms;
    for (auto _ : state) {
        tessel::Renderer fresh(engine.directories());
        tessel::PixelBuffer frame;
        const auto t0 = std::chrono::steady_clock::now();
        fresh.renderStage(engine.stage(), frame);
        benchmark::DoNotOptimize(frame.data.data());
        ms.push_back(msSince(t0));
        state.SetIterationTime(ms.back() / 1000);
    }
    reportFrames(state, ms);
}

// Headless start to the menu's first drawn frame: the engine and the app made, the splash played
// frame by frame on the virtual clock (its seconds cost only the frames' own work), the menu's first
// frame drawn. Tearing the app down is not timed.
void startToMenu(benchmark::State& state) {
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ScreenApp a;
        for (int i = 0; i < 600 && a.scene() != "MenuScene"; ++i) a.advance(tessel::Runtime::kFrameMs);
        if (a.scene() != "MenuScene") {
            state.SkipWithError(("the start never reached the menu, on " + a.scene()).c_str());
            return;
        }
        tessel::Renderer renderer(a.harness.engine().directories());
        tessel::PixelBuffer frame;
        renderer.renderStage(a.harness.engine().stage(), frame);
        benchmark::DoNotOptimize(frame.data.data());
        ms.push_back(msSince(t0));
        state.SetIterationTime(ms.back() / 1000);
    }
    reportFrames(state, ms);
}

// Console output as usual, plus the medians (or single runs) kept for a table at the end.
class TableReporter final : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so a saved run reads cleanly.
    TableReporter() : ConsoleReporter(::isatty(1) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs) {
            const std::string name = r.run_name.function_name;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (r.error_occurred) {
                errors_[name] = r.error_message;
            } else if (median || single) {
                ms_[name] = r.GetAdjustedRealTime();
                for (const char* counter : {"median_ms", "worst_ms", "over_1ms", "first_ms"})
                    if (auto c = r.counters.find(counter); c != r.counters.end()) counters_[name][counter] = c->second;
            }
        }
    }
    void printTable(const std::vector<ScreenCase>& cases, double goalMs, double firstGoalMs) const {
        std::printf("\n%-26s %9s %9s %9s   (ms at 640x1136, medians; goal <= %.1f, first frame <= %.0f)\n", "screen",
                    "steady", "changed", "first", goalMs, firstGoalMs);
        for (const auto& c : cases) {
            const std::string steady = "steady/" + c.name, changed = "changed/" + c.name, first = "first/" + c.name;
            if (!ran(steady) && !ran(changed) && !ran(first)) continue;  // left out by a filter
            if (auto e = errors_.find(steady); e != errors_.end()) {
                std::printf("%-26s skipped: %s\n", c.name.c_str(), e->second.c_str());
                continue;
            }
            std::printf("%-26s %9s %9s %9s   %s\n", c.name.c_str(), cell(steady, goalMs).c_str(),
                        cell(changed, goalMs).c_str(), counterCell(first, "median_ms", firstGoalMs).c_str(),
                        c.shows.c_str());
        }
        for (const auto& [name, values] : counters_) {
            if (name.rfind("playing/", 0) != 0 && name.rfind("start/", 0) != 0) continue;
            std::printf("%-26s median %s, worst %s", name.c_str(), counterCell(name, "median_ms", goalMs).c_str(),
                        counterCell(name, "worst_ms", goalMs).c_str());
            if (auto over = values.find("over_1ms"); over != values.end()) std::printf(", %.0f over 1 ms", over->second);
            if (values.count("first_ms")) std::printf(", first %s", counterCell(name, "first_ms", goalMs).c_str());
            std::printf("\n");
        }
        for (const auto& [name, why] : errors_)
            if (name.rfind("playing/", 0) == 0 || name.rfind("start/", 0) == 0)
                std::printf("%-26s skipped: %s\n", name.c_str(), why.c_str());
    }

private:
    bool ran(const std::string& name) const { return ms_.count(name) || errors_.count(name); }
    static std::string format(double v, double goal) {
        char out[32];
        std::snprintf(out, sizeof out, "%.3f%s", v, v > goal ? " !" : "");
        return out;
    }
    std::string cell(const std::string& name, double goalMs) const {
        auto it = ms_.find(name);
        if (it == ms_.end()) return errors_.count(name) ? "skipped" : "-";
        return format(it->second, goalMs);
    }
    std::string counterCell(const std::string& name, const char* counter, double goalMs) const {
        auto it = counters_.find(name);
        if (it == counters_.end() || !it->second.count(counter)) return errors_.count(name) ? "skipped" : "-";
        return format(it->second.at(counter), goalMs);
    }
    std::map<std::string, double> ms_;
    std::map<std::string, std::map<std::string, double>> counters_;
    std::map<std::string, std::string> errors_;
};

}  // namespace

int main(int argc, char** argv) {
    constexpr double kGoalMs = 1.0, kFirstFrameGoalMs = 8.0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::vector<std::string> registered;
    {
        ScreenApp probe;
        registered = probe.app->engine.scenes().sceneNames();
    }
    const std::vector<ScreenCase> cases = screenCases(registered);
    ScreenSet screens;
    for (const auto& c : cases) {
        for (const bool change : {false, true}) {
            const std::string name = std::string(change ? "changed/" : "steady/") + c.name;
            benchmark::RegisterBenchmark(name.c_str(), [&screens, &c, change](benchmark::State& state) {
                renderFrames(state, c.name, screens.get(c), change);
            })->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("first/" + c.name).c_str(), [&screens, &c](benchmark::State& state) {
            firstFrames(state, screens.get(c));
        })->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
    }
    for (const auto& c : cases) {
        const std::string n = c.name;
        // scene_RankingScene: the busy indicator's spinner turning while its request is out.
        if (n != "search_start" && n != "countdown" && n != "question_match" && n != "match_won" &&
            n != "scene_RankingScene")
            continue;
        benchmark::RegisterBenchmark(("playing/" + n).c_str(), [&c](benchmark::State& state) { playFrames(state, c); })
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(n == "countdown" ? 360 : 240);
    }
    benchmark::RegisterBenchmark("start/menu", startToMenu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTable(cases, kGoalMs, kFirstFrameGoalMs);
    benchmark::Shutdown();
    return 0;
}
