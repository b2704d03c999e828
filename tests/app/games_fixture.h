#pragma once
// The games list's fixture: one match list that holds every kind of match for the signed-in
// player "u-me", and a harness on the menu with the backend faked.
#include <gtest/gtest.h>

#include "MenuScene.h"
#include "search_fixture.h"
#include "utilities/GamesScrollView.h"

namespace wickora::test {

inline Json opponent(const std::string& id, Json fields) {
    Json p{{"__type", "Object"}, {"className", "_User"}, {"objectId", id}};
    p.update(fields);
    return p;
}

inline Json gameWith(const std::string& id, Json player1, Json player2, Json extra = Json::object()) {
    Json m{{"objectId", id}, {"matchCategory", "IPL"}, {"isCurrent", "true"}, {"player1", std::move(player1)},
           {"player2", std::move(player2)}};
    m.update(extra);
    return m;
}

inline Json me() { return opponent("u-me", {{"username", "me"}, {"name", "Me"}}); }

// Every kind: finished, half-formed, my turn as player1 and as player2, their turn, received
// (with a picture, and from a player without any name), sent.
inline Json everyKind() {
    Json finished = gameWith("m-done", me(), opponent("u-x", {{"name", "Xena"}}), {{"isWaiting", false}, {"isCurrent", "false"}});
    Json halfFormed{{"objectId", "m-half"}, {"isCurrent", "true"}, {"isWaiting", true}, {"player1", me()}};
    return Json::array({
        finished,
        halfFormed,
        gameWith("m-p1", me(), opponent("u-bob", {{"name", "Bob"}}), {{"isWaiting", false}}),
        gameWith("m-p2", opponent("u-cat", {{"username", "catherinegreat"}}), me(), {{"isWaiting", false}, {"player1Score", 30}}),
        gameWith("m-their", me(), opponent("u-dan", {{"name", "Dan"}}), {{"isWaiting", false}, {"player1Score", 40}}),
        gameWith("m-got", opponent("u-eve", {{"name", "Eve"}, {"image", {{"url", "http://pics.test/eve.png"}, {"name", "eve.png"}}},
                                             {"photoTag", 2}}),
                 me(), {{"isWaiting", true}}),
        gameWith("m-sent", me(), opponent("u-fay", {{"name", "Fay"}}), {{"isWaiting", true}}),
        gameWith("m-anon", opponent("u-gus", Json::object()), me()),
    });
}

struct GamesHarness : SearchHarness {
    GamesHarness() {
        transport().clearHandlers();
        transport().on("POST", "/functions/getMyMatches$", [this](const tessel::HttpRequest&) { return result(served); });
        menu()->getMyMatches();
        advance(100);
        transport().clearLog();
    }
    GamesScrollView& games() { return app->GamesScrollViewModule; }
    MenuScene* menu() { return dynamic_cast<MenuScene*>(app->engine.scenes().currentScene()); }
    // A view of one list on the screen shown, below the bar.
    GamesListView& showList(GamesListType type) {
        auto& v = games().create(app->engine.scenes().currentScene()->view(), {.type = type, .top = 60, .height = 400});
        advance(50);
        return v;
    }
    bool tap(const std::string& text) { return harness.driver().execute("tap \"" + text + "\"").ok; }
    bool onScreen(const std::string& text) { return harness.driver().onScreen(text); }

    Json served = everyKind();
};

}  // namespace wickora::test
