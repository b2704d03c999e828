// The friends screen (list, challenge, delete mode, back) and the search screen (search, add,
// and the one-search-in-flight rule).
#include <gtest/gtest.h>

#include "AddNewFriendScene.h"
#include "FriendListScene.h"
#include "screenshots.h"
#include "search_fixture.h"
#include "utilities/Challenge.h"
#include "widget/TableView.h"

namespace wickora::test {
namespace {

// Friend 1, for example, has id "u-f1", username "friend1", name "Friend 1" and country India;
// even numbers get Australia. The username and the name differ in form so that a test can tell
// which of them a text uses.
Json friendsNamed(int n) {
    Json list = Json::array();
    for (int i = 0; i < n; ++i)
        list.push_back(player("u-f" + std::to_string(i), "friend" + std::to_string(i),
                              {{"name", "Friend " + std::to_string(i)}, {"countryName", i % 2 ? "India" : "Australia"}}));
    return list;
}

// The shape of a backend refusal: status 400 with a code and an error text. The client shows that
// text in an alert after "Error: ", unlike a lost connection or a reply of the wrong shape.
tessel::FakeReply failure(int code, const std::string& error) {
    return tessel::FakeReply{400, Json{{"code", code}, {"error", error}}.dump()};
}

struct FriendsHarness : SearchHarness {
    // The friends screen from `from` ("MenuScene" or another screen), its list held until answered.
    FriendListScene* open(const std::string& from = "MenuScene") {
        if (from != scene()) enter(from);
        // Cleared before the friends screen is entered, so the log then holds what that screen
        // itself asked for.
        transport().clearLog();
        enter("FriendListScene");
        return friends();
    }
    // Both lookups give null when another screen is current, so a pointer is good only while its
    // screen is shown.
    FriendListScene* friends() { return dynamic_cast<FriendListScene*>(app->engine.scenes().currentScene()); }
    AddNewFriendScene* search() { return dynamic_cast<AddNewFriendScene*>(app->engine.scenes().currentScene()); }
    FriendListScene* openWith(const Json& list) {
        auto* screen = open();
        // EXPECT instead of ASSERT, because a gtest ASSERT returns without a value and so cannot
        // stand in a function that returns one.
        EXPECT_TRUE(answer("getMyFriends", result(list)));
        advance(300);
        return screen;
    }
    bool run(const std::string& line) { return harness.driver().execute(line).ok; }
    bool tap(const std::string& text) { return run("tap \"" + text + "\""); }
    bool onScreen(const std::string& text) { return harness.driver().onScreen(text); }
    // Types the whole text into the search field (replacing what it held) and submits it.
    bool submit(const std::string& text) {
        for (auto* field : platform().textFields())
            if (field->id == "searchFriend") field->setText("");
        bool ok = run("type searchFriend \"" + text + "\"") && run("return searchFriend");
        // Long enough for a search to be sent, while its reply stays held until the test answers
        // it.
        advance(20);
        return ok;
    }
    // The bar's left button is an invisible square: tapped where it lies.
    void back() {
        EXPECT_TRUE(run("tap-at 29.6 18.5"));
        advance(400);
    }
    // A missing table gives -1, so it cannot pass for a table without rows.
    int rows(tessel::TableView* table) { return table ? table->numRows() : -1; }
};

// ---- Friends screen -----------------------------------------------------------------------------

TEST(FriendList, ShowsTheFriendsTheEmptyInvitationOrTheFailureText) {
    struct Case {
        const char* name;
        tessel::FakeReply reply;
        int rows;
        bool empty, failed;
        std::string alert;  // only the client's own alert of a server's error text
    };
    // The empty and failed states exclude each other though both have 0 rows. A reply that
    // succeeds but holds no list counts as a failure, not as "no friends", since the invitation to
    // add friends would then mislead the player.
    const std::vector<Case> cases = {
        {"no friends", result(Json::array()), 0, true, false, ""},
        {"one friend", result(friendsNamed(1)), 1, false, false, ""},
        {"thirty friends", result(friendsNamed(30)), 30, false, false, ""},
        {"offline", tessel::FakeReply::offline(), 0, false, true, ""},
        {"server error", failure(141, "Please sign in to see your friends."), 0, false, true,
         "Error: Please sign in to see your friends."},
        {"not a list", result("nonsense"), 0, false, true, ""},
    };
    for (const auto& c : cases) {
        FriendsHarness h;
        // The reply is held back here, which leaves time to check the request and the busy caption
        // before any result is drawn.
        auto* screen = h.open();
        ASSERT_NE(screen, nullptr) << c.name;
        ASSERT_EQ(h.calls("getMyFriends").size(), 1u);
        EXPECT_EQ(FriendsHarness::body(h.calls("getMyFriends")[0]), (Json{{"numberOfUser", 10}}));
        EXPECT_EQ(h.app->activityIndicator.caption(), "Loading friends");
        ASSERT_TRUE(h.answer("getMyFriends", c.reply)) << c.name;
        h.advance(400);
        EXPECT_FALSE(h.app->activityIndicator.isPlaying) << c.name;
        // Also requires the table to exist with 0 rows in the empty and failed cases, as rows()
        // would give -1 without one.
        EXPECT_EQ(h.rows(screen->table()), c.rows) << c.name;
        EXPECT_EQ(screen->showsEmptyState(), c.empty) << c.name;
        EXPECT_EQ(h.onScreen("You have no friend."), c.empty) << c.name;
        EXPECT_EQ(h.onScreen("Add friend"), c.empty) << c.name;
        EXPECT_EQ(screen->showsLoadFailure(), c.failed) << c.name;
        EXPECT_EQ(h.onScreen(FriendListScene::kLoadFailed), c.failed) << c.name;
        if (c.rows) {
            EXPECT_TRUE(h.onScreen("Friend 0")) << c.name;
        }
        EXPECT_EQ(h.alertText(), c.alert) << c.name;
    }
}

// Delete mode ends when the last friend goes, so it must not start without any friend either.
TEST(FriendList, EditWithoutFriendsSaysTheListIsEmptyAndStaysInChallengeMode) {
    FriendsHarness h;
    auto* screen = h.openWith(Json::array());
    screenshot(h, "friends_empty.png");
    ASSERT_TRUE(h.run("tap id=editFriends"));
    h.advance(200);
    EXPECT_EQ(h.alertText(), "Friend list is empty.");
    EXPECT_FALSE(screen->isDeleteMode());
}

TEST(FriendList, TouchingAFriendChallengesInTheChosenCategoryOrRemindsWhenOneIsPending) {
    struct Case {
        // Two successful replies are told apart by their shape: a match record means a new
        // challenge, the text "reminderSend" means that one was already pending.
        Json reply;
        const char* alert;
    };
    const std::vector<Case> cases = {
        {matchRecord("m-new"), kChallengeCreated},
        {"reminderSend", kChallengeReminded},
    };
    for (const auto& c : cases) {
        FriendsHarness h;
        h.openWith(friendsNamed(2));
        screenshot(h, "friends_rows.png");
        // Drops the list request, so the log shows what the touch alone causes.
        h.transport().clearLog();
        ASSERT_TRUE(h.tap("Friend 1"));
        // Touching the row sends nothing yet; the category question has to open first, and its
        // button's text becomes categoryName.
        h.advance(200);
        ASSERT_TRUE(h.platform().pressAlertButton("IPL"));
        h.advance(50);
        ASSERT_EQ(h.calls("createChallengeMatch").size(), 1u);
        EXPECT_EQ(FriendsHarness::body(h.calls("createChallengeMatch")[0]),
                  (Json{{"categoryName", "IPL"}, {"player2Id", "u-f1"}}));
        EXPECT_EQ(h.app->activityIndicator.caption(), "Creating challenge");
        ASSERT_TRUE(h.answer("createChallengeMatch", result(c.reply)));
        h.advance(200);
        EXPECT_EQ(h.alertText(), c.alert);
        EXPECT_EQ(h.scene(), "FriendListScene") << "a challenge leaves the screen as it was";
    }
}

// Removal runs in a fixed order: question, deleteFriend, a fresh read of the user, and then the
// row goes. The test takes the ways out of that order first, each of which must leave both rows in
// place.
TEST(FriendList, DeleteModeAsksBeforeRemovingAndTheLastRemovalEndsIt) {
    FriendsHarness h;
    auto* screen = h.openWith(friendsNamed(2));
    ASSERT_TRUE(h.run("tap id=editFriends"));
    h.advance(100);
    // Touching a row now asks about removal; in the other mode the same touch would start a
    // challenge.
    ASSERT_TRUE(screen->isDeleteMode());
    EXPECT_FALSE(h.run("tap id=searchFriends")) << "the add-friend button hides in delete mode";
    screenshot(h, "friends_delete_mode.png");

    // "No" and closing the question do nothing.
    for (bool cancel : {false, true}) {
        h.transport().clearLog();
        ASSERT_TRUE(h.tap("Friend 0"));
        h.advance(200);
        // The question uses the username "friend0", while the row is found by the name "Friend 0".
        EXPECT_EQ(h.alertText(), "Are you sure, you want to remove friend0 from your friends?");
        ASSERT_TRUE(cancel ? h.platform().cancelOpenAlert() : h.platform().pressAlertButton("No"));
        h.advance(100);
        EXPECT_TRUE(h.calls("deleteFriend").empty());
        EXPECT_EQ(h.rows(screen->table()), 2);
    }

    // A failed removal keeps the row.
    ASSERT_TRUE(h.tap("Friend 0"));
    h.advance(200);
    ASSERT_TRUE(h.platform().pressAlertButton("Yes"));
    h.advance(50);
    ASSERT_TRUE(h.answer("deleteFriend", tessel::FakeReply::offline()));
    h.advance(200);
    EXPECT_EQ(h.rows(screen->table()), 2);
    // Pressed by index, which counts from 1. The report has to be gone before the next round,
    // whose question is answered by its "Yes" button.
    h.platform().pressAlertButton(1);  // the offline report
    h.advance(100);

    // "Yes": the friend goes once the user record has been read again.
    for (const char* name : {"Friend 0", "Friend 1"}) {
        h.transport().clearLog();
        ASSERT_TRUE(h.tap(name)) << name;
        h.advance(200);
        ASSERT_TRUE(h.platform().pressAlertButton("Yes"));
        h.advance(50);
        ASSERT_EQ(h.calls("deleteFriend").size(), 1u);
        EXPECT_EQ(h.app->activityIndicator.caption(), "Deleting friend");
        ASSERT_TRUE(h.answer("deleteFriend", result(true)));
        EXPECT_EQ(h.app->activityIndicator.caption(), "Updating list");
        EXPECT_TRUE(h.onScreen(name)) << "the row stays until the user is read again";
        // The second of the two replies. Until it comes the caption reads "Updating list" and the
        // removed friend is still shown.
        ASSERT_TRUE(h.transport().respondTo("/users/me", tessel::FakeReply{200, player("u-me", "me").dump()}));
        h.advance(300);
        EXPECT_FALSE(h.onScreen(name));
    }
    // An emptied list must end in the same state as one that was loaded empty, with the hidden
    // button restored.
    EXPECT_EQ(h.rows(screen->table()), 0);
    EXPECT_FALSE(screen->isDeleteMode());
    EXPECT_TRUE(screen->showsEmptyState());
    EXPECT_TRUE(h.run("tap id=searchFriends")) << "the add-friend button is back";
}

TEST(FriendList, BackReturnsToTheNotificationsScreenOnlyWhenItCameFromThere) {
    struct Case {
        std::vector<std::string> way;  // screens entered before the friends screen, then back
        bool viaSearch;
        std::string backTo;
    };
    // Back leads to the menu except after the notifications screen; the ranking screen is not
    // returned to. The cases through the search check that coming back from it does not replace
    // the remembered origin, which would otherwise lose the way to the notifications.
    const std::vector<Case> cases = {
        {{"MenuScene"}, false, "MenuScene"},
        {{"NotificationScene"}, false, "NotificationScene"},
        {{"NotificationScene"}, true, "NotificationScene"},
        {{"RankingScene"}, false, "MenuScene"},
        {{"MenuScene"}, true, "MenuScene"},
    };
    for (const auto& c : cases) {
        FriendsHarness h;
        // The friends screen loads its list on entry, so it is answered by a standing handler
        // here, not by hand.
        h.transport().on("POST", "/functions/getMyFriends$", [](const tessel::HttpRequest&) { return result(Json::array()); });
        for (const auto& s : c.way) h.enter(s);
        h.enter("FriendListScene");
        if (c.viaSearch) {
            ASSERT_TRUE(h.run("tap id=searchFriends"));
            h.advance(400);
            ASSERT_EQ(h.scene(), "AddNewFriendScene");
            // The first back leaves the search for the friends screen, and the second one below is
            // the step under test.
            h.back();
            ASSERT_EQ(h.scene(), "FriendListScene");
        }
        h.back();
        EXPECT_EQ(h.scene(), c.backTo) << c.way.front() << (c.viaSearch ? " via the search" : "");
    }
}

// ---- Search screen ------------------------------------------------------------------------------

struct SearchScreenHarness : FriendsHarness {
    AddNewFriendScene* openSearch() {
        // The way in passes the friends screen, whose own request is answered by the handler and
        // then cleared, so that the log starts empty for the searches.
        transport().on("POST", "/functions/getMyFriends$", [](const tessel::HttpRequest&) { return result(Json::array()); });
        enter("FriendListScene");
        EXPECT_TRUE(run("tap id=searchFriends"));
        advance(400);
        transport().clearLog();
        return search();
    }
    // The texts sent so far, in order. A request without the field shows up as "?" and so fails
    // the comparison instead of vanishing.
    std::vector<std::string> queries() {
        std::vector<std::string> out;
        for (auto* r : calls("searchUser")) out.push_back(body(r).value("searchQuery", "?"));
        return out;
    }
};

// Two ways lead to the same message: an empty text without asking the backend, and an empty list
// from it.
TEST(SearchFriends, AnEmptyTextAsksNothingAndAnEmptyAnswerSaysSo) {
    SearchScreenHarness h;
    auto* screen = h.openSearch();
    ASSERT_NE(screen, nullptr);
    // Nothing has been searched yet, so the message must not greet the player on opening.
    EXPECT_FALSE(screen->showsNoResults());
    ASSERT_TRUE(h.submit(""));
    h.advance(300);
    EXPECT_TRUE(h.calls("searchUser").empty());
    EXPECT_TRUE(h.onScreen(AddNewFriendScene::kNoResults));

    ASSERT_TRUE(h.submit("zz%_"));
    EXPECT_EQ(h.queries(), std::vector<std::string>{"zz%_"}) << "sent as typed";
    EXPECT_EQ(h.app->activityIndicator.caption(), "Searching users");
    EXPECT_FALSE(screen->showsNoResults()) << "a new search clears what was shown";
    ASSERT_TRUE(h.answer("searchUser", result(Json::array())));
    h.advance(300);
    EXPECT_TRUE(h.onScreen(AddNewFriendScene::kNoResults));
    screenshot(h, "search_no_results.png");
}

TEST(SearchFriends, ResultsAreListedAndTouchingOneAddsThatPlayer) {
    SearchScreenHarness h;
    auto* screen = h.openSearch();
    ASSERT_TRUE(h.submit("fri"));
    ASSERT_TRUE(h.answer("searchUser", result(friendsNamed(3))));
    h.advance(300);
    EXPECT_EQ(h.rows(screen->table()), 3);
    EXPECT_FALSE(screen->showsNoResults());
    screenshot(h, "search_results.png");

    ASSERT_TRUE(h.tap("Friend 1"));
    h.advance(50);
    ASSERT_EQ(h.calls("addFriend").size(), 1u);
    EXPECT_EQ(FriendsHarness::body(h.calls("addFriend")[0]), (Json{{"friendId", "u-f1"}}));
    EXPECT_EQ(h.app->activityIndicator.caption(), "Adding a friend");
    // The add is refused first, so the row has to survive and still be usable for the second try.
    ASSERT_TRUE(h.answer("addFriend", failure(141, "You already have 500 friends.")));
    h.advance(200);
    EXPECT_EQ(h.rows(screen->table()), 3) << "a refused add keeps the row";
    h.platform().pressAlertButton(1);
    h.advance(200);

    ASSERT_TRUE(h.tap("Friend 1"));
    h.advance(50);
    ASSERT_TRUE(h.answer("addFriend", result(true)));
    h.advance(300);
    // Only the added player leaves the results, 3 rows becoming 2; the search is not sent again.
    EXPECT_EQ(h.rows(screen->table()), 2);
    EXPECT_FALSE(h.onScreen("Friend 1"));
    EXPECT_TRUE(h.onScreen("Friend 2"));
}

// While a search is out, a new text is kept in a single waiting place, so "ca" overwrites "bo" and
// "bo" is not sent at all. This keeps an old reply from being shown under a newer text.
TEST(SearchFriends, OneSearchIsInFlightAndOnlyTheLatestTextIsShown) {
    SearchScreenHarness h;
    auto* screen = h.openSearch();
    ASSERT_TRUE(h.submit("al"));
    ASSERT_TRUE(h.submit("bo"));
    ASSERT_TRUE(h.submit("ca"));
    EXPECT_EQ(h.queries(), std::vector<std::string>{"al"}) << "the later texts wait";

    // The late reply to "al" is dropped, and only the latest waiting text goes out.
    ASSERT_TRUE(h.answer("searchUser", result(Json::array({player("u-al", "alfred")}))));
    // Checked without letting time pass: the waiting text goes out while the reply to "al" is
    // being handled.
    EXPECT_EQ(h.queries(), (std::vector<std::string>{"al", "ca"}));
    EXPECT_TRUE(screen->results().empty());
    // The busy sign has to bridge the change from one search to the next, as no result has been
    // shown yet.
    EXPECT_TRUE(h.app->activityIndicator.isPlaying);
    ASSERT_TRUE(h.answer("searchUser", result(Json::array({player("u-ca", "carla")}))));
    h.advance(300);
    ASSERT_EQ(screen->results().size(), 1u);
    EXPECT_EQ(screen->results()[0].value("objectId", ""), "u-ca");
    EXPECT_FALSE(h.app->activityIndicator.isPlaying);

    // An empty text submitted meanwhile wins over the search in flight.
    ASSERT_TRUE(h.submit("da"));
    // The empty text needs no request, but it still makes "da" outdated, so Dave must not appear
    // when the reply comes.
    ASSERT_TRUE(h.submit(""));
    ASSERT_TRUE(h.answer("searchUser", result(Json::array({player("u-da", "dave")}))));
    h.advance(300);
    // The three are "al", "ca" and "da"; the empty text adds none.
    EXPECT_EQ(h.queries().size(), 3u);
    EXPECT_TRUE(screen->results().empty());
    EXPECT_TRUE(screen->showsNoResults());
}

}  // namespace
}  // namespace wickora::test
