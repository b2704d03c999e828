// The games list: sorting the player's matches into the four lists, the list views on the menu
// and elsewhere, and what touching a row does (continue, reopen, accept, reject).
#include "games_fixture.h"

#include "MatchScreen.h"
#include "utilities/NewRow.h"
#include "widget/TableView.h"

namespace wickora::test {
namespace {

// The eight served matches split into six listed ones and two left out: "m-done" is no longer
// current and "m-half" has no second player.
TEST(GamesListSorting, EveryKindLandsInItsListWithItsTextAndIcon) {
    GamesHarness h;
    auto& games = h.games();
    EXPECT_EQ(games.getMatchsCount(), 8);  // finished and half-formed ones count too
    // Counts the received challenges, "m-got" and "m-anon"; the sent one and the open turns do not
    // add to it.
    EXPECT_EQ(games.getNotificationCount(), 2);

    struct Case {
        GamesListType list;
        const char* matchId;
        const char* id;
        const char* text;
        const char* icon;  // "" when none is set
    };
    // A waiting match is "sent" when the player is player1 and "received" when player2; "m-anon"
    // carries no isWaiting and counts as waiting. Otherwise the scores decide: "m-p1" has none and
    // "m-p2" has just the opponent's, so it is my turn, while "m-their" has my 40 and waits for
    // Dan.
    const Case cases[] = {
        {GamesListType::myTurn, "m-p1", "myTurn", "Bob is waiting for you, now it's your turn", ""},
        {GamesListType::myTurn, "m-p2", "myTurn", "catheri... is waiting for you, now it's your turn", ""},
        {GamesListType::their, "m-their", "opponentTurn", "It's Dan's turn.", ""},
        {GamesListType::recieved, "m-got", "challenge", "Eve wants to challenge you.", "active"},
        {GamesListType::recieved, "m-anon", "challenge", "Guest wants to challenge you.", "active"},
        {GamesListType::sent, "m-sent", "waiting", "Fay has not accepted your challenge", "waiting"},
    };
    // The lists together must hold as many matches as the table, which rules out a match listed
    // twice or one the table does not name.
    std::size_t listed = 0;
    for (auto type : {GamesListType::myTurn, GamesListType::their, GamesListType::recieved, GamesListType::sent})
        listed += games.list(type).size();
    EXPECT_EQ(listed, std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.matchId);
        const Json* found = nullptr;
        for (const auto& m : games.list(c.list))
            if (m.value("objectId", "") == c.matchId) found = &m;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->value("id", ""), c.id);
        EXPECT_EQ(found->value("text", ""), c.text);
        EXPECT_EQ(found->value("icon", ""), c.icon);
    }
    // The opponent's sub-record carries the label; the row carries the opponent's picture.
    const Json& fromCat = games.list(GamesListType::myTurn)[1];
    // The 14 letters of "catherinegreat" are cut to the first seven plus dots, and the row's text
    // uses the same short label.
    EXPECT_EQ(fromCat["player1"]["username"], "catheri...");
    // This opponent has neither tag nor picture, so the row gets the fallbacks: tag 1 and an empty
    // object.
    EXPECT_EQ(fromCat["photoTag"], 1);
    EXPECT_EQ(fromCat["image"], Json::object());
    const Json& fromEve = games.list(GamesListType::recieved)[0];
    EXPECT_EQ(fromEve["photoTag"], 2);
    EXPECT_EQ(fromEve["image"]["name"], "eve.png");

    games.reset();
    EXPECT_EQ(games.getNotificationCount(), 0);
    for (auto type : {GamesListType::myTurn, GamesListType::their, GamesListType::recieved, GamesListType::sent})
        EXPECT_TRUE(games.list(type).empty());
}

TEST(GamesListView, MenuShowsMyTurnUnderItsTitleAndTheBadgeCountsReceivedChallenges) {
    GamesHarness h;
    EXPECT_TRUE(h.onScreen("My Turn"));
    EXPECT_TRUE(h.onScreen("Bob is waiting for you, now it's your turn"));
    EXPECT_FALSE(h.onScreen("It's Dan's turn."));
    EXPECT_FALSE(h.onScreen("Challenge Sent"));
    // Kept across the reload below, so the later checks look at the same view and not at a new
    // one.
    auto view = h.games().group();
    ASSERT_TRUE(view);
    ASSERT_NE(view->table(), nullptr);
    EXPECT_EQ(view->table()->numRows(), 2);
    EXPECT_TRUE(h.harness.driver().onScreen("2"));  // the badge

    // An empty reload: neither title nor rows, and the view stays the one the menu shows.
    h.served = Json::array();
    h.menu()->getMyMatches();
    h.advance(100);
    EXPECT_FALSE(h.onScreen("My Turn"));
    EXPECT_EQ(view->table(), nullptr);
    EXPECT_EQ(view->titleBar(), nullptr);
    EXPECT_EQ(h.games().getNotificationCount(), 0);
}

TEST(GamesListView, RowsFitTheirTextAndDrawTheIconOfTheirKind) {
    GamesHarness h;
    auto& view = h.showList(GamesListType::sent);
    auto* row = view.table()->rowGroup(0);
    ASSERT_NE(row, nullptr);
    NewRow* shown = nullptr;
    // The row is found among the children by its type, so other things drawn in the group do not
    // disturb the search.
    for (const auto& child : row->children())
        if (auto* r = dynamic_cast<NewRow*>(child.get())) shown = r;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->rowId(), "waiting");
    EXPECT_EQ(shown->matchId(), "m-sent");
    EXPECT_EQ(shown->icon().file(), "assets/images/timer.png");
    EXPECT_LE(shown->text().height(), NewRow::kMaxTextHeight);

    // A long name at a large size is made smaller until it fits.
    NewRow big(*h.app, NewRowOptions{.text = std::string(200, 'w') + " end", .fontSize = 40});
    EXPECT_LE(big.text().height(), NewRow::kMaxTextHeight);
    EXPECT_LT(big.text().style().fontSize, 40);
    EXPECT_EQ(big.icon().file(), "assets/images/icon_play.png");
}

// The backend's answers to the row actions, given by hand so the busy indicator can be seen.
tessel::FakeReply answerFor(const tessel::HttpRequest& r) {
    const std::string id = Json::parse(r.body).value("matchId", "");
    if (r.url.ends_with("/deleteMatch")) {
        Json left = everyKind();
        // Index 5 is "m-got" in everyKind(), so its order matters here. Seven matches remain, one
        // of them a received challenge.
        left.erase(5);  // Eve's challenge is gone
        return result(left);
    }
    for (Json m : everyKind()) {
        if (m.value("objectId", "") != id) continue;
        // Accepting ends the wait, so the returned match can be played at once.
        if (r.url.ends_with("/joinChallengeMatch")) m["isWaiting"] = false;
        return result(r.url.ends_with("/getMatch") ? Json::array({m}) : m);  // a list of one stands for the match
    }
    // An id that belongs to no served match ends here, as does a request without one.
    return tessel::FakeReply{400, R"({"code":141,"error":"This match no longer exists."})"};
}

void answerHeld(GamesHarness& h) {
    // Each held request is answered according to its own URL and body, so one helper serves every
    // kind of row.
    for (const auto* held : h.transport().held()) h.transport().respond(held->id, answerFor(held->request));
    h.advance(600);
}

// A row of either turn list fetches the match again before opening it; a received challenge asks
// first and joins on "Accept". "Close" and a touch on a sent challenge send nothing and stay on
// the menu.
TEST(GamesListRows, EachKindOfRowSendsItsRequestAndLeadsToItsScreen) {
    struct Case {
        GamesListType list;
        const char* row;
        const char* alertButton;  // "" when the row asks nothing
        const char* function;     // "" when it sends nothing
        const char* matchId;
        const char* caption;
        const char* scene;
    };
    const Case cases[] = {
        {GamesListType::myTurn, "Bob is waiting for you, now it's your turn", "", "getMatch", "m-p1", "Preparing quiz", "QuestionScreen"},
        {GamesListType::their, "It's Dan's turn.", "", "getMatch", "m-their", "Preparing quiz", "MatchScreen"},
        {GamesListType::recieved, "Eve wants to challenge you.", "Accept", "joinChallengeMatch", "m-got", "Preparing challenge",
         "MatchScreen"},
        {GamesListType::recieved, "Eve wants to challenge you.", "Close", "", "", "", "MenuScene"},
        {GamesListType::sent, "Fay has not accepted your challenge", "", "", "", "", "MenuScene"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + c.alertButton);
        GamesHarness h;
        // The menu already shows the "my turn" rows; rows of the other lists need a view of their
        // own before they can be tapped.
        if (c.list != GamesListType::myTurn) h.showList(c.list);
        h.transport().clearHandlers();  // held from now on
        ASSERT_TRUE(h.tap(c.row));
        h.advance(50);
        if (*c.alertButton) {
            EXPECT_EQ(h.alertText(), GamesScrollView::kAcceptQuestion);
            ASSERT_TRUE(h.platform().pressAlertButton(c.alertButton));
            h.advance(50);
        }
        // Counts all held requests, so an extra one of another kind fails too, not just a missing
        // one.
        EXPECT_EQ(h.transport().held().size(), *c.function ? 1u : 0u);
        if (*c.function) {
            ASSERT_EQ(h.calls(c.function).size(), 1u);
            EXPECT_EQ(GamesHarness::body(h.calls(c.function)[0]).value("matchId", ""), c.matchId);
            EXPECT_EQ(h.app->activityIndicator.caption(), c.caption);
        }
        // With nothing held this merely lets time pass, which proves that the silent rows do not
        // change the screen later.
        answerHeld(h);
        EXPECT_FALSE(h.app->activityIndicator.isPlaying);
        EXPECT_EQ(h.scene(), c.scene);
        if (auto* screen = dynamic_cast<MatchScreen*>(h.app->engine.scenes().currentScene())) {
            // Reopened after playing: the submitted score and the wait; accepted: the countdown.
            if (c.list == GamesListType::their) {
                EXPECT_EQ(screen->statusLine()->text(), MatchScreen::kWaitingText);
                // The 40 is player1Score of "m-their", already known to the backend, so reopening
                // must show it without sending setMyScore again.
                EXPECT_EQ(screen->scoreRow().own->text(), "40");
                EXPECT_TRUE(h.calls("setMyScore").empty());
            } else {
                EXPECT_TRUE(screen->isCounter);
            }
        }
    }
}

// The reply to a rejection is the whole new match list, so the counts and rows come from it and
// are not worked out by removing one row.
TEST(GamesListRows, RejectReplacesTheListsFromTheReplyAndEmptiesTheView) {
    GamesHarness h;
    auto& view = h.showList(GamesListType::recieved);
    EXPECT_EQ(view.table()->numRows(), 2);
    h.transport().clearHandlers();
    ASSERT_TRUE(h.tap("Eve wants to challenge you."));
    h.advance(50);
    ASSERT_TRUE(h.platform().pressAlertButton("Reject"));
    h.advance(50);
    auto calls = h.calls("deleteMatch");
    ASSERT_EQ(calls.size(), 1u);
    // tMatches is the total of 8, with finished and half-formed matches included, not the 2 rows
    // of this view.
    EXPECT_EQ(GamesHarness::body(calls[0]), (Json{{"matchId", "m-got"}, {"tMatches", 8}}));
    EXPECT_EQ(h.app->activityIndicator.caption(), "Rejecting quiz");
    answerHeld(h);
    // From the seven matches left, "m-anon" is the one challenge still open.
    EXPECT_EQ(h.games().getNotificationCount(), 1);
    EXPECT_EQ(h.games().getMatchsCount(), 7);
    EXPECT_FALSE(h.onScreen("Eve wants to challenge you."));

    // Rejecting the last one leaves the view with neither rows nor title; an answer without a
    // result leaves the lists as they were.
    h.transport().on("POST", "/functions/deleteMatch$", [](const tessel::HttpRequest&) { return result(Json::array()); });
    // Answered at once by the handler with an empty list, so no reply has to be given by hand.
    ASSERT_TRUE(h.tap("Guest wants to challenge you."));
    h.advance(50);
    ASSERT_TRUE(h.platform().pressAlertButton("Reject"));
    h.advance(300);
    // The view itself stays and can be asked, but its table and title are gone, as after an empty
    // reload on the menu.
    EXPECT_EQ(view.table(), nullptr);
    EXPECT_EQ(view.titleBar(), nullptr);
    EXPECT_EQ(h.games().getNotificationCount(), 0);
}

TEST(GamesListRows, AFailedRequestKeepsTheScreenAndTheList) {
    GamesHarness h;
    // Set after the harness has loaded the matches, so the rows are there and just the touch
    // fails.
    h.transport().setOffline(true);
    ASSERT_TRUE(h.tap("Bob is waiting for you, now it's your turn"));
    h.advance(300);
    EXPECT_EQ(h.scene(), "MenuScene");
    EXPECT_EQ(h.alertText(), Utilities::kOfflineMessage);
    EXPECT_FALSE(h.app->activityIndicator.isPlaying);
    // The touch must not take the match out of the list early: both turns remain, so the player
    // can try again.
    EXPECT_EQ(h.games().list(GamesListType::myTurn).size(), 2u);
    EXPECT_TRUE(h.onScreen("Bob is waiting for you, now it's your turn"));
}

}  // namespace
}  // namespace wickora::test
