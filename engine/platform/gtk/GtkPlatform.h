#pragma once
// The desktop simulator's platform: one GTK window at the device's pixel size showing the
// stage through the engine's renderer, with real GTK widgets (entries, dialogs, a WebKit view,
// a spinner) over it, SDL2_mixer audio, and services that talk to the local backend world.
//
// It is also the automation of that window: the driver presses the real dialog buttons, types
// into the real entries and screenshots the window as it is on the X display.
//
// GTK, WebKit and SDL stay behind this header (no toolkit header leaks to the app or engine).
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Engine.h"

namespace tessel::gtk {

struct GtkOptions {
    std::string title;                    // window title (empty: the app's name); the badge is appended
    std::string pushToken;                // the simulator's device token; empty: none delivered
    std::string pushRelayUrl;             // the relay's base address (ends in "/"); empty: no pushes
    std::string facebookUrl;              // the Facebook stand-in's base address (ends in "/")
    std::vector<std::string> facebookTestPersons = {"Test Person", "Second Tester"};
    std::string probeUrl;                 // the connectivity probe's address; empty: always online
    bool hasStore = true;                 // purchases() answers the simulated store
    std::string storeName = "apple";
    std::filesystem::path analyticsLog;   // empty: <data dir>/analytics.log
    bool launchUrls = true;               // openUrl hands addresses to the desktop
    bool share = true;                    // the share and mail dialogs are offered
    std::filesystem::path shareOutbox;    // where posts go; empty: <data dir>/outbox
    bool echoLog = true;                  // diagnostic lines go to stderr too
    bool useKeyring = true;               // try the Secret Service before the private file
    bool visible = true;                  // show the window at once
    std::optional<std::filesystem::path> cameraPicture;  // what the camera takes; absent: no camera
    std::string webKitLibrary = "libwebkit2gtk-4.1.so.0";  // opened with the first web view
    // Called inside the paint that drew the app's first frame, once it went to the display (for
    // launch-time measurements); keep it short.
    std::function<void()> firstFrameDrawn;
};

class GtkPlatform final : public Platform, public Automation {
public:
    // Throws std::runtime_error when no display can be opened.
    GtkPlatform(Engine& engine, GtkOptions options);
    ~GtkPlatform() override;
    GtkPlatform(const GtkPlatform&) = delete;
    GtkPlatform& operator=(const GtkPlatform&) = delete;

    static PlatformFactory factory(GtkOptions options);
    // The GTK platform of an engine built with it, else null.
    static GtkPlatform* of(Engine& engine);

    // ---- Platform ----
    NativeUI& nativeUI() override;
    Audio& audio() override;
    PurchaseService* purchases() override;
    PushService& push() override;
    Analytics& analytics() override;
    Connectivity& connectivity() override;
    FacebookService& facebook() override;
    CredentialStore& credentials() override;
    Automation& automation() override { return *this; }
    void log(const std::string& line) override;
    void exitApp() override;

    // ---- Automation (on the real widgets) ----
    std::optional<AlertInfo> openAlert() const override;
    bool pressAlertButton(const std::string& label) override;
    bool cancelAlert() override;
    std::vector<FieldInfo> fields() const override;
    bool typeInto(const std::string& fieldId, const std::string& text) override;
    bool submitField(const std::string& fieldId) override;
    std::vector<WebViewInfo> webViews() const override;
    void sendKey(const KeyEvent& key) override;
    void sendSystemEvent(const SystemEvent& e) override;
    void deliverPush(const NotificationEvent& e) override;
    bool screenshot(const std::string& pngPath) override;
    std::vector<std::string> openedUrls() const override;
    bool pump(double ms) override;
    bool isOpen() const override;

    // ---- The window ----
    // Runs until the window is closed or the app leaves; returns the exit status.
    int run();
    void close();
    // Real milliseconds from the platform's creation to the first frame on screen; -1 before.
    double firstFrameMs() const;
    // Touch input as the mouse gives it, in window pixels (for tests of the input path).
    void mouse(int button, bool down, double px, double py, bool ctrl = false);
    void mouseMove(double px, double py);
    void minimise(bool on);
    // Analytics events and diagnostic lines, newest last.
    std::vector<std::string> logLines() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace tessel::gtk
