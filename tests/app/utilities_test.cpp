// The common utilities with the examples players see: number shortening, text fitting, the
// player keys of a match, the alert shortcut, the offline report and the error handler.
#include <gtest/gtest.h>

#include <stdexcept>

#include "AppHarness.h"

namespace wickora::test {
namespace {

// Digits past the kept decimals are cut, not rounded: 1050 gives 1.0k, 12345 gives 12.3k and
// 999999 gives 999.99k, not 1000k. A round thousand carries no decimals, numbers below 1000 stay
// as they are, and a minus sign goes through the same shortening.
TEST(Utilities, ConvertNumberShortensThousands) {
    const std::vector<std::pair<double, std::string>> cases{
        {999, "999"}, {1000, "1k"}, {1500, "1.5k"}, {12345, "12.3k"}, {1050, "1.0k"}, {999999, "999.99k"}, {0, "0"},
        {-1000, "-1k"}, {-1500, "-1.5k"}, {-12345, "-12.3k"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(convertNumber(in), out) << in;
    // Numeric text is shortened like the number it spells, while text that is no number comes back
    // unchanged instead of failing.
    EXPECT_EQ(convertNumber(std::string("12345")), "12.3k");
    EXPECT_EQ(convertNumber(std::string("abc")), "abc");
}

TEST(Utilities, TrimTextKeepsShortTextsAndCutsLongOnes) {
    const std::string name25 = "Abcdefghijklmnopqrstuvwxy";
    // The limit includes the dots: 25 letters at limit 13 leave 10 letters plus "...", 13
    // characters in all.
    EXPECT_EQ(trimText(name25, 13), "Abcdefghij...");
    // A text exactly as long as the limit is still left whole; cutting starts one character later.
    EXPECT_EQ(trimText("Abcdefghijklm", 13), "Abcdefghijklm");
    // With no limit given, 21 characters come back as 17 plus the dots, so the result is 20 long.
    EXPECT_EQ(trimText(std::string(21, 'x')), std::string(17, 'x') + "...");
}

TEST(Utilities, TrimStringAndSpaceChecks) {
    EXPECT_EQ(trimString(std::string("   ")), "");
    // A missing text and a text of blanks both become the empty string, so callers need no
    // separate case for nullopt.
    EXPECT_EQ(trimString(std::nullopt), "");
    EXPECT_EQ(trimString(std::string("  a b  ")), "a b");
    // Spaces at the ends do not count here, so " word " is false and "two words" is true. The
    // outer spaces are what isSpaceOnStartOrEnd reports.
    EXPECT_FALSE(isSpaceInStr(" word "));
    EXPECT_TRUE(isSpaceOnStartOrEnd(" word "));
    EXPECT_TRUE(isSpaceInStr("two words"));
}

TEST(Utilities, MultiplierTableColourAndFitting) {
    // Types 2 and 4 give 4, which rules out the sum 6 and the product 8.
    EXPECT_EQ(calculateMultiplier(Json::array({{{"type", 2}}, {{"type", 4}}})), 4);
    // An empty list and a null value both fall back to the neutral factor 1.
    EXPECT_EQ(calculateMultiplier(Json::array()), 1);
    EXPECT_EQ(calculateMultiplier(nullptr), 1);
    // Components left out of the table are filled with 1, so a single 0.5 still makes a full
    // four-part colour.
    EXPECT_EQ(tableToColor({0.5}), (std::array<double, 4>{0.5, 1, 1, 1}));
    // The wider side decides: 50 / 100 gives a factor of 0.5, and applying it to both sides turns
    // 100 by 50 into 50 by 25 with the shape kept.
    EXPECT_EQ(scalingPorperties(100, 50, 50, 50, false), (std::pair<double, double>{50, 25}));
    EXPECT_EQ(scalingPorperties(10, 10, 50, 50, false), (std::pair<double, double>{200, 200}));
    EXPECT_EQ(scalingPorperties(10, 10, 50, 50, true), (std::pair<double, double>{50, 50}));
}

TEST(Utilities, TimeStampsDifferBySecondsAndIgnoreFractions) {
    auto a = makeTimeStamp("2015-03-01T10:00:00.123Z");
    auto b = makeTimeStamp("2015-03-01T11:30:05.999Z");
    // Both results can be empty, so this check has to stop the test before they are dereferenced
    // below.
    ASSERT_TRUE(a && b);
    // One hour, 30 minutes and 5 seconds are 3600 + 1800 + 5 = 5405. Had the fractions .123 and
    // .999 been kept, the difference would be 5405.876.
    EXPECT_EQ(*b - *a, 5405);
    EXPECT_FALSE(makeTimeStamp("yesterday"));
}

TEST(Utilities, TextFieldMarginDependsOnAndroid) {
    AppHarness android({}, deviceFacts("Nexus 5", "device"));
    AppHarness iphone;
    // One argument is filled per call and the other left empty. The default harness returns the
    // given 22 or 0 unchanged, while the Nexus 5 turns 22 into 34 and 0 into 1, so the two
    // arguments are adjusted by different amounts.
    EXPECT_EQ(android.app->utility.textFieldHeightMargine(22, std::nullopt), 34);
    EXPECT_EQ(iphone.app->utility.textFieldHeightMargine(22, std::nullopt), 22);
    EXPECT_EQ(android.app->utility.textFieldHeightMargine(std::nullopt, 0), 1);
    EXPECT_EQ(iphone.app->utility.textFieldHeightMargine(std::nullopt, 0), 0);
}

TEST(Utilities, OpponentKeysFollowTheSignedInPlayer) {
    AppHarness h;
    // The signed-in id has to be set first, because getOpponentName compares its argument with it:
    // an equal id puts player1 first, a different one swaps the pair.
    h.parse().setUserId("me");
    EXPECT_EQ(h.app->utility.getOpponentName("me"), (std::pair<std::string, std::string>{"player1", "player2"}));
    EXPECT_EQ(h.app->utility.getOpponentName("other"), (std::pair<std::string, std::string>{"player2", "player1"}));
}

TEST(Utilities, AlertShortcutAlwaysTitlesWickora) {
    struct Case {
        std::optional<std::string> title, message;
        std::string shown;
    };
    // The three cases fix the fallback order for the body text: the message if there is one, else
    // the title, else a fixed sentence. A caller's title such as "Other" does not reach the title
    // bar.
    for (const auto& c : std::vector<Case>{{"Other", "Hello", "Hello"}, {"Only", std::nullopt, "Only"},
                                           {std::nullopt, std::nullopt, "message is not provided"}}) {
        // A new harness per case keeps an alert left open by the previous case from satisfying
        // this one.
        AppHarness h;
        h.app->utility.showAlert(c.title, c.message);
        h.advance();
        const auto* a = h.platform().openAlert();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->title, "Wickora");
        EXPECT_EQ(a->message, c.shown);
        EXPECT_EQ(a->buttons, std::vector<std::string>{"Ok"});
    }
}

TEST(Utilities, OfflineReportAlertsOnlyWhenOffline) {
    struct Case {
        Json record;
        bool alerts;
    };
    // Code -1 is the record that stands for being offline; 202 and 101 are errors with an answer
    // behind them and must stay silent here.
    for (const auto& c : std::vector<Case>{{{{"code", -1}, {"error", "x"}}, true},
                                           {{{"code", 202}, {"error", "taken"}}, false},
                                           {{{"code", 101}, {"error", "x"}}, false}}) {
        AppHarness h;
        h.app->utility.showOffLineAndReqTimeOut(c.record);
        h.advance();
        const auto* a = h.platform().openAlert();
        EXPECT_EQ(a != nullptr, c.alerts) << c.record.dump();
        if (a) {
            // The player sees the fixed offline text, not the record's own error "x".
            EXPECT_EQ(a->message, Utilities::kOfflineMessage);
        }
    }
    AppHarness h;
    // A null record carries no code to read and must pass without an alert.
    h.app->utility.showOffLineAndReqTimeOut(nullptr);
    h.advance();
    EXPECT_EQ(h.platform().openAlert(), nullptr);
}

TEST(Utilities, UnhandledErrorIsLoggedToAnalyticsAndShownOnlyInDebug) {
    for (bool debug : {false, true}) {
        AppHarness h({}, deviceFacts("iPhone"), debug);
        // runGuarded catches the throw and reports it under the name "timer", so the exception
        // reaches the app's error handler and does not end the test.
        h.harness.engine().runtime().runGuarded("timer", [] { throw std::runtime_error("boom"); });
        h.advance();
        const auto& events = h.platform().analyticsEvents();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().first, "Crash_Or_Error");
        // A substring search is enough, since the logged message may hold more than the
        // exception's text.
        EXPECT_NE(events.back().second.at("errorMessage").find("boom"), std::string::npos);
        // Comparing with the flag covers both directions: an alert is required in debug and
        // forbidden otherwise.
        EXPECT_EQ(h.platform().openAlert() != nullptr, debug);
    }
}

TEST(Utilities, CopyFileCopiesAndCallsBackOnlyOnSuccess) {
    AppHarness h;
    const auto& dirs = h.harness.engine().directories();
    ASSERT_TRUE(tessel::files::write(dirs, "a.png", tessel::BaseDir::Temporary, "BYTES"));
    int done = 0;
    h.app->utility.copyFile({.srcPath = tessel::BaseDir::Temporary, .srcName = "a.png", .dstName = "b.png",
                             .onComplete = [&] { ++done; }});
    // The counter is read with no advance in between, so the callback has to run before copyFile
    // returns.
    EXPECT_EQ(done, 1);
    // No destination directory was passed, so this also fixes Documents as the default.
    EXPECT_EQ(tessel::files::read(dirs, "b.png", tessel::BaseDir::Documents), "BYTES");
    // The source does not exist, so the callback must stay silent and the count must remain 1.
    h.app->utility.copyFile({.srcName = "missing.png", .dstName = "c.png", .onComplete = [&] { ++done; }});
    EXPECT_EQ(done, 1);
}

TEST(Utilities, DataStoreIsCreatedWithItsDefaults) {
    AppHarness h;
    auto& store = h.harness.engine().store("data");
    // Nothing in the test writes this key; the 0 comes from the app's own start.
    EXPECT_EQ(store.get("ratus"), 0);
    EXPECT_EQ(h.app->utility.getMoreApps(), Json::array());
    h.app->utility.setMoreApps(Json::array({"x"}));
    EXPECT_EQ(h.app->utility.getMoreApps(), Json::array({"x"}));
}

TEST(Utilities, DataStoreMissingOneKeyKeepsTheOther) {
    // Both harnesses use this directory, so the second one starts from the data the first one
    // left. The inner block ends the first app before the second opens.
    KeptDataDir dir;
    {
        AppHarness first(dir.path);
        first.app->utility.setMoreApps(Json::array({"kept"}));
        // Erasing one key leaves a store that exists but is incomplete. The next start has to fill
        // in this key without resetting the list beside it.
        first.harness.engine().store("data").erase("ratus");
    }
    AppHarness again(dir.path);
    EXPECT_EQ(again.app->utility.getMoreApps(), Json::array({"kept"}));
    EXPECT_EQ(again.harness.engine().store("data").get("ratus"), 0);
}

TEST(Utilities, ButtonTouchShowsPressedLookAndReleasesOnlyInside) {
    AppHarness h;
    auto& root = h.harness.engine().stage().root();
    auto& body = root.add<tessel::Rect>(100, 40);
    body.setPosition(160, 100);
    auto& over = root.add<tessel::Rect>(100, 40);
    over.setVisible(false);
    HomeMadeButton button;
    // The button holds weak handles, so it does not keep its display objects alive.
    button.object = body.weak();
    button.defaultLook = body.weak();
    button.overLook = over.weak();
    std::vector<std::string> phases;
    button.onPress = [&](const ButtonEvent& e) {
        phases.push_back(e.phase);
        return true;
    };
    button.onRelease = [&](const ButtonEvent& e) {
        phases.push_back(e.phase);
        return true;
    };
    // The handler is called directly, without the stage's hit testing, so a touch at (10, 400)
    // still reaches the button and it must decide by itself that the point lies outside.
    auto touch = [&](tessel::TouchPhase phase, double x, double y) {
        tessel::TouchEvent e;
        e.phase = phase;
        e.x = x;
        e.y = y;
        return h.app->utility.buttonTouchHandle(button, e);
    };
    touch(tessel::TouchPhase::Began, 160, 100);
    EXPECT_TRUE(over.isVisible());
    EXPECT_FALSE(body.isVisible());
    touch(tessel::TouchPhase::Ended, 160, 100);
    touch(tessel::TouchPhase::Began, 160, 100);
    touch(tessel::TouchPhase::Ended, 10, 400);  // lifted outside: no release
    // Two presses but one release: the second lift was outside. The looks and the focus must be
    // reset all the same, as the next checks show.
    EXPECT_EQ(phases, (std::vector<std::string>{"press", "release", "press"}));
    EXPECT_TRUE(body.isVisible());
    EXPECT_FALSE(over.isVisible());
    EXPECT_FALSE(button.isFocus());
}

TEST(Utilities, AButtonTouchEndsThePressBeforeItsCallbackWhateverTheCallbackDoes) {
    enum class OnRelease { Nothing, RemovesTheButton, Throws };
    struct Step {
        tessel::TouchPhase phase;
        double x, y;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        OnRelease onRelease;
        std::vector<std::string> heard;
    };
    using P = tessel::TouchPhase;
    // Each case lists the touches and the exact callback order. In the drag case, leaving the
    // button reports "focus lost" before "moved", and the lift outside adds nothing.
    const Case cases[] = {
        {"press inside, release inside", {{P::Began, 160, 100}, {P::Ended, 165, 100}}, OnRelease::Nothing,
         {"press", "release"}},
        {"press, drag out, release outside", {{P::Began, 160, 100}, {P::Moved, 10, 400}, {P::Ended, 10, 400}},
         OnRelease::Nothing, {"press", "focus lost", "moved"}},
        {"release removes the button", {{P::Began, 160, 100}, {P::Ended, 160, 100}}, OnRelease::RemovesTheButton,
         {"press", "release"}},
        {"release throws", {{P::Began, 160, 100}, {P::Ended, 160, 100}}, OnRelease::Throws, {"press", "release"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppHarness h;
        auto& stage = h.harness.engine().stage();
        // The body owns its parts through its listener, as the app's buttons do.
        auto& body = stage.root().add<tessel::Group>();
        auto& rest = body.add<tessel::Rect>(100, 40);
        auto& over = body.add<tessel::Rect>(100, 40);
        body.setPosition(160, 100);
        over.setVisible(false);
        auto parts = std::make_shared<HomeMadeButton>();
        parts->object = body.weak();
        parts->defaultLook = rest.weak();
        parts->overLook = over.weak();
        std::vector<std::string> heard;
        auto record = [&heard](const ButtonEvent& e) {
            heard.push_back(e.phase);
            return true;
        };
        parts->onPress = record;
        parts->onDrag = record;
        parts->onFocusLost = [&heard] { heard.push_back("focus lost"); };
        parts->onRelease = [&](const ButtonEvent& e) {
            heard.push_back(e.phase);
            // These two checks run inside the callback, so the button's flag and the stage's focus
            // must both be cleared before onRelease is called, not after it returns.
            EXPECT_FALSE(e.target->isFocus());
            EXPECT_EQ(stage.focus(0), nullptr);
            if (c.onRelease == OnRelease::RemovesTheButton) body.removeSelf();
            if (c.onRelease == OnRelease::Throws) throw std::runtime_error("release failed");
            return true;
        };
        std::weak_ptr<HomeMadeButton> weakParts = parts;
        body.addTouchListener(
            [&app = *h.app, parts](const tessel::TouchEvent& e) { return app.utility.buttonTouchHandle(*parts, e); });
        // Dropping the test's own reference leaves the listener's copy as the sole owner.
        // Otherwise weakParts could not expire when the body is removed.
        parts.reset();
        auto weakBody = body.weak();
        // Touches go through the stage here, so focus takes part. In the throwing case the
        // exception must not escape this call, or the checks below would not run.
        for (const auto& step : c.steps) stage.touchContent(0, step.phase, step.x, step.y);

        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(stage.focus(0), nullptr);
        if (c.onRelease == OnRelease::RemovesTheButton) {
            EXPECT_TRUE(weakBody.expired());
            EXPECT_TRUE(weakParts.expired());
        } else {
            // The looks are read in this branch alone, since in the other case they were removed
            // together with the body.
            ASSERT_FALSE(weakParts.expired());
            EXPECT_FALSE(weakParts.lock()->isFocus());
            EXPECT_TRUE(rest.isVisible());
            EXPECT_FALSE(over.isVisible());
        }
    }
}

}  // namespace
}  // namespace wickora::test
