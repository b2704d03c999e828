#pragma once
// The navigation bar across the top of every screen: a dark translucent bar with a title or the
// logo and one left button. The main menu's home variant adds the multiplier strip under the bar
// and either the notification icon with its badge (signed-in players) or a "Sign In" link
// (guests). On Android the left button of the most recently built bar is what the back key does.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/Group.h"
#include "display/Text.h"
#include "utilities/utilities.h"

namespace wickora {

class App;

struct NavBarButton {
    std::string id = "back";  // "back", "home" or "menu"
    ButtonCallback onRelease, onPress, onEvent;
};

struct NavBarOptions {
    std::optional<double> width;  // the content width when absent
    double height = 37;
    std::string title = "title";
    bool logoNotRequired = false;
    bool isHome = false;
    int multiplier = 1;  // 1 to 5, home variant
    std::function<void()> multiplierListener;
    // Home variant, guests: called with action "signin" when "Sign In" is released.
    std::function<void(const std::string& action)> leftListener;
    std::optional<NavBarButton> button;
    std::string text = "Multiplier";
};

class NavBarFactory;

class NavBar final : public tessel::Group {
public:
    NavBar(App& app, NavBarFactory& factory, const NavBarOptions& options);

    // Home variant of a signed-in player only: the badge shows the received challenges now.
    // Answers false (and does nothing) on any other bar.
    bool updateNotificationCount();
    bool hasBadge() const { return badge_ != nullptr; }
    const tessel::Text* badge() const { return badge_; }
    // Where a screen's content may begin: the bar's bottom, below the strip in the home variant.
    double bottom() const { return contentBounds().yMax; }

private:
    void addLogo(const NavBarOptions& options);
    void addMultiplierStrip(const NavBarOptions& options);
    void addNotificationIcon(const NavBarOptions& options);
    void addSignInLink(const NavBarOptions& options);
    void addLeftButton(const NavBarOptions& options);
    // Hands the object's touches to the shared button handling; the parts live with the listener.
    std::shared_ptr<HomeMadeButton> touchable(tessel::DisplayObject& object, std::string partId);

    App& app_;
    NavBarFactory& factory_;
    double width_, height_;
    tessel::Text* badge_ = nullptr;
};

// The global `navBarModule`.
class NavBarFactory {
public:
    static constexpr const char* kQuitQuestion = "Are you sure, you want to quit Wickora?";
    explicit NavBarFactory(App& app);

    NavBar& create(tessel::Group& parent, const NavBarOptions& options = {});

    // The count of received challenges the badge shows (the games list's, unless replaced).
    std::function<int()> notificationCount;
    // Ends the app when the player confirms the quit question.
    std::function<void()> endApp;

    // Android: what the back key does from now on.
    void armBackKey(std::function<void()> action);
    // The quit question; it acts only while it is still the back key's action.
    void armQuitConfirmation();
    static std::string badgeText(int count);

private:
    void askToQuit(std::uint64_t generation);
    App& app_;
    std::uint64_t backKeyGeneration_ = 0;  // bumped each time a bar sets the back key
};

}  // namespace wickora
