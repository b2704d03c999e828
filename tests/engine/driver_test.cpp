// The automation driver and its script language, on the headless platform.
#include <gtest/gtest.h>

#include <sstream>

#include "display/Shapes.h"
#include "display/Text.h"
#include "support/HeadlessHarness.h"
#include "automation/ScriptLine.h"

namespace tessel::headless {
namespace {

// Runs script lines through the Driver against a headless engine. A test puts objects, fields or
// alerts on the screen, runs a line and checks the result, the listeners and the captured output.
// d refers into h, so h has to be declared first.
class DriverTest : public ::testing::Test {
protected:
    // Done in the constructor body because out is the last member and is constructed by then.
    DriverTest() { d.setOutput(out); }

    // A labelled button whose taps are counted.
    Group& button(const std::string& label, double y, int& taps) {
        // Centred at x = 160, so the button spans 60 to 260 across and 20 up and down from y. The
        // tap listener sits on the group and hears taps that land on its children. taps is kept by
        // reference and must outlive the button.
        auto& g = h.engine().stage().root().add<Group>();
        g.setPosition(160, y);
        g.add<Rect>(200, 40);
        auto& t = g.add<Text>(h.engine().textMeasurer(), label, TextStyle{});
        t.setColor(Color::black());
        g.addTapListener([&taps](const TapEvent&) {
            ++taps;
            return true;
        });
        return g;
    }
    // A full-screen cover that swallows touches, as a busy indicator does.
    Rect& cover() {
        // 320 by 568 centred at (160, 284) covers 0 to 320 and 0 to 568. Call it after adding the
        // buttons it should cover, since later objects lie on top. It listens for both taps and
        // touches so that neither falls through.
        auto& c = h.engine().stage().root().add<Rect>(320, 568);
        c.setPosition(160, 284);
        c.setFill(Color::black(0.5));
        c.addTapListener([](const TapEvent&) { return true; });
        c.addTouchListener([](const TouchEvent&) { return true; });
        return c;
    }

    HeadlessHarness h{HarnessOptions{.resourceDir = WICKORA_SOURCE_DIR}};
    Driver& d = h.driver();
    std::ostringstream out;
};

TEST_F(DriverTest, TapByTextOrIdGoesThroughHitTestingSoACoverBlocksIt) {
    int taps = 0;
    button("Play", 200, taps).id = "play";
    EXPECT_TRUE(d.run("tap \"Play\""));
    EXPECT_TRUE(d.run("tap id=play"));
    EXPECT_EQ(taps, 2);

    Rect& c = cover();
    // run reports whether the tap could be made, not whether the button got it. The tap goes to
    // the spot, and the output notes what it lands on.
    EXPECT_TRUE(d.run("tap \"Play\"")) << "the user can tap; the cover takes it";
    EXPECT_EQ(taps, 2);
    EXPECT_NE(out.str().find("lands on"), std::string::npos) << out.str();

    c.removeSelf();
    EXPECT_TRUE(d.run("tap \"Play\""));
    EXPECT_EQ(taps, 3);
}

TEST_F(DriverTest, TapPicksTheVisibleTextAndRefusesHiddenOrMissingOnes) {
    int shown = 0, hidden = 0;
    button("Go", 400, shown);
    // The label is the same as on the shown button, so matching by text alone is not enough.
    button("Go", 100, hidden).setVisible(false);
    EXPECT_TRUE(d.run("tap \"Go\""));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hidden, 0);

    int faded = 0;
    button("Faded", 300, faded).setAlpha(0);
    int offscreen = 0;
    button("Away", 2000, offscreen);
    // Four ways to have no target: faded to alpha 0, beyond the screen, no such text and no such
    // id. Each must fail the line instead of tapping somewhere.
    for (const char* line : {"tap \"Faded\"", "tap \"Away\"", "tap \"Nothing\"", "tap id=nope"}) {
        EXPECT_FALSE(d.run(line)) << line;
    }
    EXPECT_EQ(faded + offscreen, 0);
}

TEST_F(DriverTest, TypeAndReturnSendTheUserPhasesToTheField) {
    auto field = h.platform().nativeUI().createTextField(160, 100, 200, 30);
    field->id = "email";
    std::vector<TextInputEvent::Phase> phases;
    field->setListener([&](const TextInputEvent& e) { phases.push_back(e.phase); });
    ASSERT_TRUE(d.run("type email \"a@b\""));
    ASSERT_TRUE(d.run("return email"));
    using P = TextInputEvent::Phase;
    // Typing begins the field once and then edits once per character, three for a@b; return
    // submits.
    EXPECT_EQ(phases, (std::vector<P>{P::Began, P::Editing, P::Editing, P::Editing, P::Submitted}));
    EXPECT_TRUE(d.run("expect-field email \"a@b\""));

    field->setVisible(false);
    EXPECT_FALSE(d.run("type email \"x\"")) << "a hidden field cannot be typed into";
    EXPECT_FALSE(d.run("type nosuch \"x\""));
}

TEST_F(DriverTest, FailingLineReportsItsNumberCommandAndTheScreen) {
    int taps = 0;
    button("Practice", 200, taps);
    h.platform().nativeUI().showAlert("Wickora", "Please sign in", {"OK", "Later"}, nullptr);
    std::istringstream script(
        "# login check\n"
        "expect \"Practice\"\n"
        "expect \"Rankings\"\n"
        "print \"not reached\"\n");
    EXPECT_FALSE(d.runScript(script, "menu.txt"));
    const std::string& report = d.lastFailure();
    EXPECT_NE(report.find("menu.txt:3: expect \"Rankings\""), std::string::npos) << report;
    EXPECT_NE(report.find("\"Practice\""), std::string::npos) << "visible texts are listed: " << report;
    EXPECT_NE(report.find("Please sign in"), std::string::npos) << "the open alert is shown: " << report;
    EXPECT_EQ(out.str().find("not reached"), std::string::npos);
}

TEST_F(DriverTest, AlertCommandsPressCancelAndCheck) {
    std::vector<AlertEvent> heard;
    h.platform().nativeUI().showAlert("Wickora", "Do you want to play now or later?", {"Play Now", "Play Later"},
                                      [&](const AlertEvent& e) { heard.push_back(e); });
    EXPECT_TRUE(d.run("expect-alert \"play now or later\""));
    EXPECT_TRUE(d.run("expect \"Play Later\"")) << "alert buttons count as on screen";
    // A button that is not there fails the line and leaves the alert open, so the next line can
    // still press one.
    EXPECT_FALSE(d.run("alert \"Never\""));
    EXPECT_TRUE(d.run("alert \"Play Later\""));
    ASSERT_EQ(heard.size(), 1u);
    // Button indexes start at 1, so the second button reports 2.
    EXPECT_EQ(heard[0].index, 2);
    EXPECT_FALSE(d.run("alert-cancel")) << "nothing is open";
    EXPECT_TRUE(d.run("expect-no-alert"));
}

TEST_F(DriverTest, WaitForPollsTheClockUntilTheTextShowsOrTimesOut) {
    auto& t = h.engine().stage().root().add<Text>(h.engine().textMeasurer(), "", TextStyle{});
    t.setPosition(160, 100);
    auto weak = t.weak<Text>();
    h.engine().runtime().after(1500, [weak](const TimerEvent&) {
        if (auto x = weak.lock()) x->setText("Opponent found");
    });
    double start = h.engine().runtime().nowMs();
    // Gives up after 1000 ms, before the text changes at 1500. The second wait then starts near
    // 1000 and succeeds about 500 ms in, without using up its limit.
    EXPECT_FALSE(d.run("wait-for \"Opponent found\" 1000"));
    EXPECT_TRUE(d.run("wait-for \"Opponent found\" 1000"));
    EXPECT_LT(h.engine().runtime().nowMs() - start, 2200);
    EXPECT_TRUE(d.run("wait 250"));
}

TEST_F(DriverTest, PushKeyAndAppLinesReachTheAppsListeners) {
    std::vector<NotificationEvent> pushes;
    h.platform().push().onNotification.connect([&](const NotificationEvent& e) { pushes.push_back(e); });
    std::vector<SystemEvent::Type> system;
    h.engine().events().system.connect([&](const SystemEvent& e) { system.push_back(e.type); });
    std::vector<KeyEvent::Phase> keys;
    h.engine().events().key.connect([&](const KeyEvent& k) {
        keys.push_back(k.phase);
        // Consumes back and lets other keys through, which is what fills unconsumedKeys below.
        return k.keyName == "back";
    });

    ASSERT_TRUE(d.run(R"(push {"alert": "Ann played", "debug": true, "custom": {"condition": "MatchScore", "matchId": "m1"}})"));
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].alert, "Ann played");
    EXPECT_TRUE(pushes[0].debug);
    EXPECT_EQ(pushes[0].custom["matchId"], "m1");
    EXPECT_FALSE(d.run("push {not json"));

    ASSERT_TRUE(d.run("app suspend"));
    ASSERT_TRUE(d.run("app resume"));
    EXPECT_EQ(system, (std::vector<SystemEvent::Type>{SystemEvent::Type::ApplicationSuspend,
                                                      SystemEvent::Type::ApplicationResume}));
    EXPECT_FALSE(d.run("app reboot"));

    ASSERT_TRUE(d.run("key back"));
    ASSERT_TRUE(d.run("key volumeUp up"));
    // Without a phase, key back sends down and up; volumeUp with up sends one event, so 2 + 1 = 3.
    EXPECT_EQ(keys.size(), 3u);
    ASSERT_EQ(h.platform().unconsumedKeys().size(), 1u);
    EXPECT_EQ(h.platform().unconsumedKeys()[0].keyName, "volumeUp");
}

TEST_F(DriverTest, AppCommandsExtendTheLanguageAndBadLinesFailClearly) {
    auto user = h.platform().nativeUI().createTextField(160, 100, 200, 30);
    user->id = "username";
    d.addCommand("login", [](Driver& drv, const ScriptLine& line) {
        if (line.args.size() != 1) return StepResult::fail("usage: login \"USER\"");
        // quoteArg puts the quotes and escapes back, because execute parses the line again.
        // Without it the name Ann "the bat" would fall apart into two arguments.
        return drv.execute("type username " + quoteArg(line.args[0]));
    });
    EXPECT_TRUE(d.run("login \"Ann \\\"the bat\\\"\""));
    EXPECT_EQ(user->text(), "Ann \"the bat\"");

    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"frobnicate", "unknown command"},
        {"tap", "usage: tap"},
        {"wait soon", "is not a number"},
        {"expect \"open quote", "unterminated quote"},
        {"login", "usage: login"},
    };
    for (auto& c : cases) {
        EXPECT_FALSE(d.run(c.line)) << c.line;
        EXPECT_NE(d.lastFailure().find(c.message), std::string::npos) << c.line << ": " << d.lastFailure();
    }
}

// Lines a fuzzer found: each once overflowed a conversion, hung, or ended the run with an
// exception and no line named. Each now fails with a clear reason on its own line.
TEST_F(DriverTest, NumbersOutOfRangeAndPushFieldsOfTheWrongTypeFailNamingTheLine) {
    // Two kinds of bad number: 1e999 does not fit a double and counts as no number at all, while
    // 1e300, inf and nan parse and are then refused by range. The last row nests 5000 arrays,
    // which must fail as a line and not end the run.
    struct Case {
        std::string line;
        const char* message;
    } cases[] = {
        {"wait-scene X 2999901e20", "out of range for a time in ms"},
        {"drag 1 1 2 2 1e300", "out of range for a time in ms"},
        {"drag 1 1 nan 2", "out of range for a position"},
        {"tap-at 1e999 5", "is not a number"},
        {"wait-for \"x\" 1e300", "out of range for a time in ms"},
        {"wait inf", "out of range for a time in ms"},
        {"wait 1e9", "out of range for a time in ms (0 to 600000)"},
        {"wait -5", "out of range"},
        {R"(push {"badge":1e20})", "push \"badge\" must be a whole number"},
        {R"(push {"badge":1.5})", "push \"badge\" must be a whole number"},
        {R"(push {"type":5})", "push \"type\" must be remote, local or registration"},
        {R"(push {"debug":"yes"})", "push \"debug\" must be true or false"},
        {R"(push {"alert":["a"]})", "push \"alert\" must be a text"},
        {R"(push {"state":1})", "push \"state\" must be active or inactive"},
        {"push " + std::string(5000, '[') + std::string(5000, ']'), "push needs a JSON record"},
    };
    for (auto& c : cases) {
        std::istringstream script("print \"start\"\n" + c.line + "\n");
        EXPECT_FALSE(d.runScript(script, "hostile.txt")) << c.line;
        const std::string& report = d.lastFailure();
        // rfind from position 0 tests for a prefix. Comparing just 40 characters of the command
        // leaves the report free to shorten the nested push line, which has 10005.
        EXPECT_EQ(report.rfind("hostile.txt:2: " + c.line.substr(0, 40), 0), 0u) << report;
        EXPECT_NE(report.find(c.message), std::string::npos) << c.line << ": " << report;
    }
    EXPECT_TRUE(d.run("wait 600000")) << "the stated maximum itself is allowed";
}

TEST_F(DriverTest, ACommandThatThrowsFailsItsLineAndTheScriptStops) {
    d.addCommand("explode", [](Driver&, const ScriptLine&) -> StepResult { throw std::runtime_error("boom"); });
    std::istringstream script("explode\nprint \"not reached\"\n");
    EXPECT_FALSE(d.runScript(script, "s.txt"));
    // The driver catches the exception and puts its text into the report, so a throwing command
    // ends the script like a failed one.
    EXPECT_NE(d.lastFailure().find("s.txt:1: explode\n  failed: the command failed: boom"), std::string::npos)
        << d.lastFailure();
    EXPECT_EQ(out.str().find("not reached"), std::string::npos);
}

// As on Android, the back key goes to an open alert and closes it; the app hears it only
// when no alert is open.
TEST_F(DriverTest, BackKeyClosesTheOpenAlertInsteadOfReachingTheApp) {
    std::vector<AlertEvent> heard;
    h.platform().nativeUI().showAlert("Wickora", "Choose a category", {"ICCWorldCup", "IPL"},
                                      [&](const AlertEvent& e) { heard.push_back(e); });
    int keys = 0;
    h.engine().events().key.connect([&](const KeyEvent&) {
        ++keys;
        return true;
    });
    // Both phases of the key go to the alert, so the app's listener counts 0.
    ASSERT_TRUE(d.run("key back"));
    EXPECT_EQ(keys, 0);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].action, AlertEvent::Action::Cancelled) << "closed without a button";
    EXPECT_TRUE(d.run("expect-no-alert"));
    ASSERT_TRUE(d.run("key back"));
    EXPECT_EQ(keys, 2) << "down and up reach the app once no alert is open";
}

TEST_F(DriverTest, OnlineNoCutsTheNetworkUntilOnlineYes) {
    h.transport().on("GET", "/ping$", [](const HttpRequest&) { return FakeReply{200, "pong"}; });
    // Sends a request and returns its final status. The callback writes to a local, so the 50 ms
    // must be enough for the answer to arrive; 0 would mean that no Ended event came.
    auto status = [&] {
        int got = 0;
        HttpRequest r;
        r.url = "http://h/ping";
        h.engine().network().request(r, [&](const HttpEvent& e) {
            if (e.phase == HttpEvent::Phase::Ended) got = e.status;
        });
        h.advance(50);
        return got;
    };
    ASSERT_TRUE(d.run("online no"));
    // Offline, the request still ends, with status -1 in place of an HTTP code.
    EXPECT_EQ(status(), -1);
    ASSERT_TRUE(d.run("online yes"));
    EXPECT_EQ(status(), 200);
}

TEST_F(DriverTest, ExpectAndWaitForMatchWholeTextsUnlessAskedForAPart) {
    auto& t = h.engine().stage().root().add<Text>(h.engine().textMeasurer(), "2005", TextStyle{});
    t.setPosition(160, 100);
    h.platform().nativeUI().showAlert("Wickora", "Waiting for opponent", {"OK"}, nullptr);
    // The plain forms compare with a whole text and disregard spaces at the ends: " 2005 "
    // matches, "05" does not. The -part forms look inside the text. The alert's message follows
    // the same rules.
    struct Case {
        const char* line;
        bool holds;
    } cases[] = {
        {"expect \"05\"", false},           {"expect-part \"05\"", true},
        {"expect \"2005\"", true},          {"expect \" 2005 \"", true},
        {"expect-no \"05\"", true},         {"expect-no-part \"05\"", false},
        {"wait-for \"05\" 100", false},     {"wait-for-part \"05\" 100", true},
        {"expect \"Waiting for\"", false},  {"expect \"Waiting for opponent\"", true},
        {"expect-part \"for opp\"", true},
    };
    for (auto& c : cases) EXPECT_EQ(d.run(c.line), c.holds) << c.line << "\n" << d.lastFailure();
}

TEST_F(DriverTest, DumpWritesTheTreeWithBoundsFieldsAndAlert) {
    int taps = 0;
    button("Play", 200, taps).id = "play";
    auto field = h.platform().nativeUI().createTextField(160, 100, 200, 30);
    field->id = "password";
    field->setSecure(true);
    field->setText("hunter2");
    ASSERT_TRUE(d.run("dump -"));
    // The bounds are left, top, width and height: 160 - 100 = 60 and 200 - 20 = 180.
    EXPECT_NE(out.str().find("Group id=play [60,180 200x40]"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("hunter2"), std::string::npos) << "secure fields are never dumped";

    nlohmann::json j = d.dump();
    EXPECT_EQ(j["fields"][0]["id"], "password");
    // Points into j, so j must stay unchanged while play is used; the loop takes references
    // because a copy would be gone after each round.
    const nlohmann::json* play = nullptr;
    for (auto& c : j["tree"]["children"])
        if (c.value("id", "") == "play") play = &c;
    ASSERT_NE(play, nullptr) << j.dump();
    EXPECT_EQ((*play)["bounds"]["w"], 200);
    // The button adds its rect first, so the label is child 1, counted from 0.
    EXPECT_EQ((*play)["children"][1]["text"], "Play");
}

TEST(ScriptLineTest, WordsQuotesEscapesAndComments) {
    struct Case {
        std::string text;
        bool isCommand;
        std::vector<std::string> words;  // command first
    } cases[] = {
        {"   # a comment", false, {}},
        {"", false, {}},
        {"tap \"Play Now\"", true, {"tap", "Play Now"}},
        {"  drag 1 2\t3 4 ", true, {"drag", "1", "2", "3", "4"}},
        {"print \"say \\\"hi\\\" \\\\ bye\"", true, {"print", "say \"hi\" \\ bye"}},
        {"tap id=login_button", true, {"tap", "id=login_button"}},
        {"type name \"\"", true, {"type", "name", ""}},
    };
    for (auto& c : cases) {
        // A blank or comment line yields neither a command nor an error, which is why both are
        // checked.
        ParsedLine p = parseScriptLine(c.text);
        ASSERT_EQ(p.line.has_value(), c.isCommand) << c.text;
        EXPECT_TRUE(p.error.empty()) << c.text;
        if (!p.line) continue;
        std::vector<std::string> words{p.line->command};
        words.insert(words.end(), p.line->args.begin(), p.line->args.end());
        EXPECT_EQ(words, c.words) << c.text;
    }
    // rest keeps the text after the command as written, quotes and backslashes included, as a JSON
    // record needs.
    ParsedLine raw = parseScriptLine(R"(push {"alert": "a \"b"})");
    ASSERT_TRUE(raw.line);
    EXPECT_EQ(raw.line->rest, R"({"alert": "a \"b"})");
    // A quoted text alone on a line is read as the command, so this checks that the parser undoes
    // what quoteArg does.
    EXPECT_EQ(parseScriptLine(quoteArg("x \"y\" \\ z")).line->command, "x \"y\" \\ z");
}

}  // namespace
}  // namespace tessel::headless
