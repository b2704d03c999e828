#pragma once
// A signed-in player on the main menu with its search overlay, the backend faked: helpers to
// start a search, answer the server functions and read what the overlay shows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "MatchScreen.h"
#include "utilities/OpponentPhoto.h"
#include "utilities/RandomFindingAnimation.h"

namespace wickora::test {

inline Json player(const std::string& id, const std::string& name, Json extra = Json::object()) {
    Json p{{"__type", "Object"}, {"className", "_User"}, {"objectId", id}, {"username", name}, {"countryName", "India"}};
    p.update(extra);
    return p;
}

// A match of the player "u-me" against "u-bob"; `meFirst`: the player opened it (player1).
inline Json matchRecord(const std::string& id, bool meFirst = true, Json extra = Json::object()) {
    Json m{{"objectId", id}, {"matchCategory", "IPL"}, {"isWaiting", false}, {"isCurrent", "true"},
           {"matchData", {{"0", {{"question", "q"}, {"answer", "a"}, {"pOptions", {"b", "c", "d"}}}}}}};
    m["player1"] = meFirst ? player("u-me", "me") : player("u-bob", "bob");
    m["player2"] = meFirst ? player("u-bob", "bob") : player("u-me", "me");
    m.update(extra);
    return m;
}

inline tessel::FakeReply result(const Json& value) { return tessel::FakeReply{200, Json{{"result", value}}.dump()}; }
inline tessel::FakeReply emptyResult() { return tessel::FakeReply{200, "{}"}; }

struct SearchHarness : AppHarness {
    SearchHarness() {
        parse().setSessionToken("r:search-session");
        parse().setUserId("u-me");
        parse().setUsername("me");
        // Other menu traffic (the games list) gets an empty answer.
        transport().on("POST", "/functions/getMyMatches$", [](const tessel::HttpRequest&) { return result(Json::array()); });
        enter("MenuScene");
        transport().clearLog();
    }
    void enter(const std::string& scene, Json params = Json::object()) {
        app->engine.scenes().gotoScene(scene, tessel::SceneOptions{.params = std::move(params)});
        advance(300);
    }
    std::string scene() { return app->engine.scenes().currentSceneName(); }
    RandomFindingAnimation& overlay() { return *app->randomSearch.overlay.lock(); }

    // Starts a search in IPL with a completion that records its reasons; the join stays held.
    void startSearch() {
        overlay().createRandomMatch([this](const std::string& reason) { reasons.push_back(reason); });
        advance(200);
        EXPECT_TRUE(platform().pressAlertButton("IPL"));
        advance(20);
    }
    std::vector<const tessel::RecordedRequest*> calls(const std::string& function) {
        std::vector<const tessel::RecordedRequest*> out;
        for (const auto& r : transport().requests())
            if (r.request.url.ends_with("/functions/" + function)) out.push_back(&r);
        return out;
    }
    static Json body(const tessel::RecordedRequest* r) { return Json::parse(r->request.body); }
    bool answer(const std::string& function, tessel::FakeReply reply) {
        bool ok = transport().respondTo("/functions/" + function, std::move(reply));
        advance(20);
        return ok;
    }
    std::string alertText() {
        auto* a = platform().openAlert();
        return a ? a->message : "";
    }
    bool tapCancel() { return harness.driver().execute("tap \"Cancel\"").ok; }
    std::string countdown() {
        auto* t = overlay().countdownText();
        return t ? t->text() : "<none>";
    }

    std::vector<std::string> reasons;
};

}  // namespace wickora::test
