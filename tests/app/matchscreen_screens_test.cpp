// Screens of the category choice, the search overlay and the match screen's states, written as
// pictures when WICKORA_SCREENSHOT_DIR names a folder (to look at them); otherwise only rendered.
#include <cstdlib>

#include "search_fixture.h"

namespace wickora::test {
namespace {

// Walks through a random match and the match screen's states and takes a picture at each stop.
// take() writes to the folder from the environment or, if that is unset or empty, to the harness's
// data folder, so rendering is tested on every run. Shots only refers to its harness, which must
// outlive it.
struct Shots {
    explicit Shots(SearchHarness& harness) : h(harness) {}
    void take(const std::string& name) {
        const char* dir = std::getenv("WICKORA_SCREENSHOT_DIR");
        const std::string path = dir && *dir ? std::string(dir) + "/" + name + ".png"
                                             : (h.harness.dataDir() / (name + ".png")).string();
        EXPECT_TRUE(h.platform().screenshot(path)) << name;
    }
    SearchHarness& h;
};

TEST(MatchScreens, SearchAndResults) {
    SearchHarness h;
    h.parse().setUserCountry("India");
    Shots shots(h);
    h.overlay().createRandomMatch();
    h.advance(300);
    shots.take("category-choice");
    ASSERT_TRUE(h.platform().pressAlertButton("IPL"));
    // The record is still marked as waiting, so the overlay goes on searching while its picture is
    // taken.
    h.answer("joinRandomNewGame", result(matchRecord("m1", true, {{"isWaiting", true}})));
    h.advance(2300);
    shots.take("search-overlay");
    // The push carries the id of the match being waited for. It makes the app send matchOrDelete,
    // which is answered below.
    h.platform().deliverPush([] {
        tessel::NotificationEvent e;
        e.custom = {{"condition", "MatchJoined"}, {"matchId", "m1"}};
        return e;
    }());
    // Gives the request time to go out before it is answered.
    h.advance(20);
    h.answer("matchOrDelete", result(matchRecord("m1")));
    h.advance(1500);
    shots.take("search-found");

    struct State {
        const char* name;
        const char* gameStatus;  // nullptr: still waiting
    };
    for (const State& s : {State{"match-waiting", nullptr}, State{"match-won", "player1"}, State{"match-lost", "player2"},
                           State{"match-tied", "tie"}}) {
        SearchHarness m;
        Json match = matchRecord("m1");
        // Type 2 doubles the score, so the total of 90 is made up of 45 times 2.
        match["player1"]["multiplier"] = Json::array({{{"type", 2}, {"createTimeInSec", 10}}});
        m.enter("MatchScreen", {{"type", "done"}, {"result", match}, {"score", 90}, {"isFromQuestions", true}});
        Json reply = match;
        reply["player1Score"] = 90;
        // Without a gameStatus the reply leaves the screen waiting. The scores stay 90 to 55 in
        // the other states, even the tie, because the verdict comes from gameStatus alone.
        if (s.gameStatus) reply.update({{"player2Score", 55}, {"gameStatus", s.gameStatus}});
        m.answer("setMyScore", result(reply));
        m.advance(300);
        Shots(m).take(s.name);
    }
    SearchHarness p;
    p.enter("MatchScreen", {{"type", "practice"},
                            {"isPracticeDone", true},
                            {"score", 30},
                            {"result", {{"matchData", {{"0", 1}, {"1", 1}, {"2", 1}, {"3", 1}, {"4", 1}}}, {"matchCategory", "Practice"}}}});
    Shots(p).take("match-practice");
    SearchHarness i;
    // Neither type nor score is passed, which shows the screen before any quiz has been played.
    i.enter("MatchScreen", {{"result", matchRecord("m1")}});
    i.advance(1200);
    Shots(i).take("match-initialize");
}

}  // namespace
}  // namespace wickora::test
