#pragma once
// The Wickora app instance. Its members are the globals of the start-up sequence, declared in
// the order they are created, so constructing an App runs the start-up steps in that order; the
// steps that create no global are StartUpStep members between them. Modules get the App and
// reach the services through it (app.parse, app.utility, app.SOUND, ...); each member may rely on
// every member declared above it.
#include <functional>
#include <optional>
#include <string>

#include "Engine.h"
#include "config.h"
#include "services/Notifications.h"
#include "utilities/ActivityIndicator.h"
#include "utilities/GamesScrollView.h"
#include "utilities/LocalStore.h"
#include "utilities/LoginButtonsHandler.h"
#include "utilities/LocalNotification.h"
#include "utilities/NavBar.h"
#include "utilities/NotificationsController.h"
#include "utilities/PendingScores.h"
#include "utilities/RandomFindingAnimation.h"
#include "utilities/SOUND.h"
#include "utilities/SharingHandler.h"
#include "utilities/SaveFailureNotice.h"
#include "utilities/ShowAlertHandler.h"
#include "utilities/StackModule.h"
#include "utilities/device.h"
#include "utilities/handleAndroidBackBtn.h"
#include "utilities/newButton.h"
#include "utilities/restlink.h"
#include "utilities/utilities.h"

namespace wickora {

// What the platform hands over at launch: the notification that opened the app, if any.
struct LaunchArgs {
    std::optional<tessel::NotificationEvent> notification;
    std::string url;
};

struct StartUpOptions {
    Settings settings;
    LaunchArgs launchArgs;
    bool ISDEBUG = false;  // a developer build may set it; off otherwise
};

// A start-up step that creates no global: runs once, in its place in the member order.
struct StartUpStep {
    explicit StartUpStep(const std::function<void()>& step) { step(); }
};

class App {
public:
    // Runs the start-up sequence up to (not including) entering the first scene.
    App(tessel::Engine& engine, StartUpOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    tessel::Engine& engine;
    const Settings settings;
    const bool ISDEBUG;

    // 1. Launch arguments; the status bar is hidden.
    LaunchArgs launchArgs;
    StartUpStep hideStatusBar_;
    // 2. The alert wrapper, first, so every alert goes through it.
    ShowAlertHandler alertHandler;
    // A device that cannot save is told to the player once.
    SaveFailureNotice saveFailureNotice;
    // 3. The device record.
    const Device device;
    // 4. On a device every diagnostic line is dropped; the simulator keeps them.
    StartUpStep diagnostics_;
    // 5. The content area and its centre.
    const double _W, _H, _w, _h;
    // 6. The common utilities (store "data", the social sign-in handlers).
    Utilities utility;
    // 7. Fonts and the picture editor's flags.
    const std::string FONT1, FONT2, FONT3;
    int _isFromCropCounter = 0;
    std::optional<std::string> _isFromCrop;
    // 8. Sound, with the stored switch applied.
    Sound SOUND;
    StartUpStep checkSound_;
    // 9. The shared multiplier stock.
    StackModule stackModule;
    // 10. Scenes registered and discarded on change; the connectivity probe runs once.
    StartUpStep scenes_;
    // 11. The backend client with its restored session.
    RestClient parse;
    StartUpStep initParse_;
    // 12. The indicator module and the one busy indicator.
    ActivityIndicatorModule activityInModule;
    BusyIndicator activityIndicator;
    // The random search state, shared by the menu's overlays and the push controller.
    RandomSearch randomSearch;
    // Scores not yet confirmed by the server; those left from an earlier run are sent now.
    PendingScores pendingScores;
    // 13. The push controller.
    NotificationsController notification;
    // 14. Factories, the games list and sharing.
    NewButtonFactory newButton;
    NavBarFactory navBarModule;
    // The ways in (log-in screen, prompts) and the social sign-in state of this run.
    LoginButtonsHandler loginButtonsHandler{*this};
    GamesScrollView GamesScrollViewModule;
    SharingHandler sharingHandler;
    // 15. The local reminder (started every 720 minutes in the next step).
    LocalNotification reminder;
    // 15, 16. The reminder started, analytics started; 17. the debug switch and the error handler.
    StartUpStep analytics_;
    StartUpStep debugSwitch_;
    // 18. Android: the hardware back key runs _globalBackButton.
    std::function<void()> _globalBackButton;
    std::optional<HandleAndroidBackBtn> backKeyHandler;
    StartUpStep backKey_;

    // The simulated store that purchases use on a development simulator (not a start-up global).
    LocalStore localStore{engine.runtime()};
};

}  // namespace wickora
