#pragma once
// The app on the headless platform, with helpers for the menu, practice and rate prompt tests:
// sign a player in, enter a screen, find the requests to a server function, read what is shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppHarness.h"
#include "MenuScene.h"

namespace wickora::test {

struct MenuHarness : AppHarness {
    using AppHarness::AppHarness;

    void signIn() {
        parse().setSessionToken("r:menu-session");
        parse().setUserId("u-alice");
        parse().setUsername("alice");
    }
    void enter(const std::string& scene, Json params = Json::object()) {
        app->engine.scenes().gotoScene(scene, tessel::SceneOptions{.params = std::move(params)});
        advance(300);
    }
    std::string scene() { return app->engine.scenes().currentSceneName(); }
    MenuScene* menu() { return dynamic_cast<MenuScene*>(app->engine.scenes().currentScene()); }

    std::vector<const tessel::RecordedRequest*> calls(const std::string& function) {
        std::vector<const tessel::RecordedRequest*> out;
        for (const auto& r : transport().requests())
            if (r.request.url.ends_with("/functions/" + function)) out.push_back(&r);
        return out;
    }
    static Json body(const tessel::RecordedRequest& r) { return Json::parse(r.request.body); }

    // The kind of the engagement prompt open now, or "" when none is.
    std::string openPrompt() {
        for (const auto& weak : app->utility.tutorialList())
            if (auto p = weak.lock(); p && p->parent()) return p->id;
        return "";
    }
    std::string alertText() {
        auto* a = platform().openAlert();
        return a ? a->message : "";
    }
    bool tap(const std::string& what) { return harness.driver().execute("tap " + what).ok; }
    // A guest's menu opens under a prompt that takes every touch: its cross closes it.
    void closePrompt() {
        EXPECT_TRUE(tap("id=closePrompt"));
        advance(50);
        EXPECT_EQ(openPrompt(), "");
    }
    // The bar's left button is an invisible square: tapped where it lies.
    bool openPanelButton() { return harness.driver().execute("tap-at 30 18").ok; }
    bool played(const std::string& sound) {
        for (const auto& s : platform().soundsPlayed())
            if (s.file.find(sound) != std::string::npos) return true;
        return false;
    }
    bool logged(const std::string& event) {
        for (const auto& [name, params] : platform().analyticsEvents())
            if (name == event) return true;
        return false;
    }
};

}  // namespace wickora::test
