#pragma once
// The engagement prompts for guests: a full-screen card over every screen that tells what
// signing in brings, with the way to the log-in screen or the sign-in buttons themselves. It
// swallows every touch below it until one of its buttons or its cross closes every open prompt.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/Group.h"
#include "display/Paint.h"

namespace wickora {

class App;

struct PromptText {
    std::string text;
    tessel::Color color;
    double fontSize = 14;
    std::string sameLineAs;  // drawn beside the text before it, the pair centred together
    bool leftAligned = false;
};

struct PromptButton {
    std::string id, label;
    double width = 120;
    double x = 0;  // from the content's centre
    bool toLogin = false;  // "Sign In": the log-in screen; otherwise the prompt only closes
};

struct PromptKind {
    std::vector<PromptText> texts;
    std::vector<PromptButton> buttons;
    bool closeButton = false;
    bool login = false;  // the sign-in buttons of the log-in screen
};

// The kinds: "after_splash_menu", "after_other_menu", "below_average", "above_average"; any
// other id gets an empty card with its cross.
PromptKind promptKind(const std::string& id);

class UserEngagements final : public tessel::Group {
public:
    static constexpr const char* kFeatures =
        "- Get daily update of challenging questions\n- Challenge friends & play with worldwide users\n- Play and "
        "boost your country's ranking\n- Win & share your victory\n- Track worldwide live ranking & score\n- "
        "Customize your profile";

    // Builds the prompt above every screen and registers it as open; an open one is closed first.
    static std::shared_ptr<UserEngagements> create(App& app, const std::string& id);
    UserEngagements(App& app, const std::string& kind);
    void destroy() { removeSelf(); }

private:
    void build(const PromptKind& kind);
    void addSignInBlock(double y);
    void close(bool toLogin);

    App& app_;
};

}  // namespace wickora
