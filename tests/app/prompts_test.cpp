// The engagement prompts: each kind's card, the one chosen by where the menu was opened from and
// by a guest's practice score, the touches they swallow, and the ways they close.
// With WICKORA_SHOTS set to a folder each card is also saved there as a picture.
#include <cstdlib>

#include "menu_fixture.h"
#include "utilities/UserEngagements.h"

namespace wickora::test {
namespace {

// Tests either enter a scene and let the app pick the prompt, or create one by its kind.
// openPrompt() then names the kind on show and gives an empty string once none is open.
struct PromptHarness : MenuHarness {
    // Does nothing unless the variable is set, so ordinary runs write no files; when it is set, a
    // screenshot that fails also fails the test.
    void shot(const std::string& name) {
        if (const char* dir = std::getenv("WICKORA_SHOTS")) {
            EXPECT_TRUE(harness.driver().run("screenshot " + (std::filesystem::path(dir) / name).string()));
        }
    }
    // A practice result of `percent` % correct (five questions, no multiplier).
    void practiceResult(int percent) {
        // The integer division gives whole correct answers before the points are worked out: 60 /
        // 20 is 3 answers, 100 / 20 is 5, and 50 / 20 drops the remainder and gives 2, the same
        // score as 40.
        Json data = Json::object();
        for (int i = 0; i < 5; ++i) data[std::to_string(i)] = Json{{"question", "q"}};
        enter("MatchScreen", {{"type", "practice"},
                              {"isPracticeDone", true},
                              {"isFromQuestions", true},
                              {"score", percent / 20 * Utilities::scoresPerQuestion},
                              {"result", {{"matchData", data}, {"matchCategory", "Practice"}}}});
    }
    bool shows(const std::string& text) { return harness.driver().onScreen(text); }
};

TEST(Prompts, EachKindShowsItsCard) {
    struct Case {
        const char* kind;
        std::vector<std::string> texts;
        std::vector<std::string> buttons;
        bool cross;
    };
    // The splash card is the one kind without a cross, so a guest has to choose one of its two
    // buttons. The two average cards have a cross and no listed button.
    for (const Case& c : {Case{"after_splash_menu", {"Hi Guest,", "Sign In to", UserEngagements::kFeatures}, {"Sign In", "Us as Guest"}, false},
                          Case{"after_other_menu", {"Ohh!", "Hurry Up!", "Sign In and", UserEngagements::kFeatures}, {"Sign In"}, true},
                          Case{"below_average", {"Ohh!", "You scored below average, don't worry, it's just a practice.", "Hurry Up!"}, {}, true},
                          Case{"above_average", {"Congratulations!", "Sign in and boost your country's ranking."}, {}, true}}) {
        // Each kind gets its own app, so a card that stays open, as the splash one does, cannot
        // show up in the next case.
        PromptHarness h;
        h.enter("Settings");
        // Created directly by kind, which leaves out the choice by menu origin or score that the
        // later tests cover.
        UserEngagements::create(*h.app, c.kind);
        h.advance(50);
        EXPECT_EQ(h.openPrompt(), c.kind);
        for (const auto& text : c.texts) EXPECT_TRUE(h.shows(text)) << c.kind << ": " << text;
        for (const auto& label : c.buttons) EXPECT_TRUE(h.shows(label)) << c.kind << ": " << label;
        h.shot(std::string("prompt-") + c.kind + ".png");
        // tap() returns whether it found its target, so for the splash card the tap is expected to
        // fail, and the check after it expects the card to be still open.
        EXPECT_EQ(h.tap("id=closePrompt"), c.cross) << c.kind;
        h.advance(50);
        EXPECT_EQ(h.openPrompt(), c.cross ? "" : c.kind) << c.kind;
    }
}

TEST(Prompts, ThePromptTakesEveryTouchBelowIt) {
    PromptHarness h;
    h.enter("MenuScene", {{"credentialScreen", "splash"}});
    ASSERT_EQ(h.openPrompt(), "after_splash_menu");
    // The result is not checked here, since the proof is what follows: no alert and no change of
    // scene after 300 ms.
    h.tap("\"Practice\"");
    h.advance(300);
    EXPECT_EQ(h.alertText(), "") << "no category choice under the prompt";
    EXPECT_EQ(h.scene(), "MenuScene");
    ASSERT_TRUE(h.tap("\"Us as Guest\""));
    h.advance(50);
    EXPECT_EQ(h.openPrompt(), "");
    EXPECT_EQ(h.scene(), "MenuScene");
    // The same tap with the same wait now opens the category alert, which shows that the silence
    // earlier came from the prompt and not from a wrong label or too short a wait.
    ASSERT_TRUE(h.tap("\"Practice\""));
    h.advance(300);
    EXPECT_EQ(h.alertText(), "In which category you want to play?");
}

TEST(Prompts, SignInLeadsToTheLogInScreenFromEitherMenuPrompt) {
    // The two origins open different cards, after_splash_menu and after_other_menu, yet both have
    // a Sign In button that must close the card and change the scene.
    for (const char* from : {"splash", "other"}) {
        PromptHarness h;
        h.enter("MenuScene", {{"credentialScreen", from}});
        ASSERT_NE(h.openPrompt(), "") << from;
        ASSERT_TRUE(h.tap("\"Sign In\"")) << from;
        h.advance(400);
        EXPECT_EQ(h.openPrompt(), "") << from;
        EXPECT_EQ(h.scene(), "LoginScene") << from;
        EXPECT_TRUE(h.played("btnTap"));
    }
}

TEST(Prompts, PracticeResultPromptFollowsTheScoreForGuestsOnly) {
    struct Case {
        int percent;
        bool signedIn;
        const char* prompt;
    };
    // The change from one card to the other lies between 50 and 60. Signed-in players get no
    // prompt at either end of the range, so the score alone never opens one.
    for (const Case& c : {Case{40, false, "below_average"}, Case{50, false, "below_average"},
                          Case{60, false, "above_average"}, Case{100, false, "above_average"},
                          Case{100, true, ""}, Case{0, true, ""}}) {
        PromptHarness h;
        if (c.signedIn) h.signIn();
        h.practiceResult(c.percent);
        EXPECT_EQ(h.openPrompt(), c.prompt) << c.percent << "% signed in: " << c.signedIn;
    }
}

TEST(Prompts, APromptLeftOpenGoesWhenTheNextOneComes) {
    PromptHarness h;
    h.enter("MenuScene", {{"credentialScreen", "splash"}});
    h.enter("NewsScene");  // left without closing it, as a push can do
    h.app->utility.gotoMenu();
    h.advance(300);
    EXPECT_EQ(h.openPrompt(), "after_other_menu");
    // The open kind alone would not tell a replaced prompt from one stacked over the old one; a
    // list of exactly one entry does.
    EXPECT_EQ(h.app->utility.tutorialList().size(), 1u);
}

}  // namespace
}  // namespace wickora::test
