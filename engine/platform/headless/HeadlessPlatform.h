#pragma once
// The headless platform: no screen, everything native is recorded so tests and the driver can
// look at it and act on it (press an alert's button, type into a field, fire a push).
//
// Listeners of native things (alerts, fields, web views, stores, pushes) are always called later
// through Runtime::defer or a timer, never from inside the call that caused them.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Engine.h"
#include "platform/standin/StandinServices.h"
#include "render/Renderer.h"

namespace tessel::headless {

using standin::RecordedPurchase;

struct RecordedAlert {
    AlertId id = 0;
    std::string title, message;
    std::vector<std::string> buttons;
    bool open = true;
    // How it closed: 1-based button index, 0 when cancelled, -1 while open.
    int closedWith = -1;
};

struct RecordedSound {
    std::string file;
    int channel = 0;
    int loops = 0;
    double timeMs = 0;      // clock time of the play
    double volume = 1;      // the channel's volume at the time
    enum class End { Playing, Completed, Stopped } end = End::Playing;
};

struct HeadlessOptions {
    bool hasStore = true;          // purchases() answers a simulated store
    std::string storeName = "apple";
    bool online = true;            // connectivity probe's answer
    std::string pushToken = "headless-push-token";  // empty: registration delivers no token
    double soundDurationMs = 1000; // nominal length of every sound
    std::vector<std::string> shareServices = {"share", "twitter", "facebook", "mail"};
    // Facebook log-in: a fixed token, else a test person logged in at the stand-in address,
    // else the log-in is cancelled. Graph requests go to facebookUrl (empty: they fail).
    std::string facebookToken{};
    std::string facebookTestPerson{};
    std::string facebookUrl{};
    bool echoLog = false;          // copy diagnostic lines to stderr
    // The picture the camera takes; absent: the device has no camera.
    std::optional<std::filesystem::path> cameraPicture{};
};

class HeadlessTextField;
class HeadlessWebView;

// Which field holds the keyboard. Shared with the fields by weak pointer, so a field the app
// keeps after its engine is gone finds no keyboard rather than a dangling platform.
struct KeyboardState {
    HeadlessTextField* focused = nullptr;
};

class HeadlessPlatform final : public Platform {
public:
    HeadlessPlatform(Engine& engine, HeadlessOptions options = {});
    ~HeadlessPlatform() override;
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    // The factory to hand to Engine's constructor.
    static PlatformFactory factory(HeadlessOptions options = {});
    // The headless platform of an engine built with it, else null.
    static HeadlessPlatform* of(Engine& engine);

    NativeUI& nativeUI() override;
    Audio& audio() override;
    PurchaseService* purchases() override;
    PushService& push() override;
    Analytics& analytics() override;
    Connectivity& connectivity() override;
    FacebookService& facebook() override;
    CredentialStore& credentials() override;
    void log(const std::string& line) override;
    void exitApp() override;
    bool exitRequested() const;
    Automation& automation() override;

    // ---- Inspection and control for tests and the driver ----
    const std::vector<RecordedAlert>& alerts() const;
    const RecordedAlert* openAlert() const;  // the alert on screen, or null
    // Presses a button of the open alert by label (false when none matches) or by 1-based index.
    bool pressAlertButton(const std::string& label);
    bool pressAlertButton(int index);
    bool cancelOpenAlert();

    std::vector<HeadlessTextField*> textFields() const;  // live ones, creation order
    HeadlessTextField* textField(const std::string& id) const;  // a live field by id
    HeadlessTextField* keyboardFocus() const;
    std::vector<HeadlessWebView*> webViews() const;      // live ones
    bool activityIndicatorShown() const;

    const std::vector<RecordedSound>& soundsPlayed() const;
    const std::vector<std::string>& openedUrls() const;
    const std::vector<std::string>& ratePopups() const;  // store app ids asked for
    const std::vector<std::pair<std::string, std::map<std::string, std::string>>>& analyticsEvents() const;
    const std::string& analyticsKey() const;
    const std::vector<std::string>& logLines() const;
    const std::vector<ShareRequest>& shares() const;
    // Which share services can be shown from now on (none: every share is unavailable).
    void setShareServices(std::vector<std::string> services);
    // openUrl answers false, and records nothing, for addresses starting with this prefix.
    void refuseUrlsStartingWith(std::string prefix);
    std::vector<LocalNotificationSpec> scheduledLocal() const;  // not yet fired or cancelled
    const std::vector<RecordedPurchase>& purchasesMade() const;
    const std::vector<std::string>& facebookRequests() const;  // Graph paths asked for

    // Delivers a remote notification (as if the push service received it), later on the loop.
    void deliverPush(const NotificationEvent& e);
    int pushRegistrations() const;  // how often the app asked the push service for a token
    // Store simulation: how the next purchase ends (once; then purchases succeed again).
    void setNextPurchaseState(StoreTransaction::State s);
    void setOnline(bool on);
    void setFacebookLogin(std::string token, std::string testPerson = {});
    // The file the camera or photo-library picker hands over from now on (nothing: cancelled,
    // or for the camera, no camera at all).
    void setPickerAnswer(PictureSource source, std::optional<std::filesystem::path> file);
    int pickersOpened() const;
    void setEchoLog(bool on);
    // Whether the app is in the foreground (local notifications then arrive as Active).
    void setForeground(bool on);
    bool statusBarHidden() const;
    // Keys no app listener consumed (the system would have acted: back leaves the app).
    const std::vector<KeyEvent>& unconsumedKeys() const;

    // Paints native widgets (text fields, web views, open alert) over a rendered screen.
    OverlayPainter& overlay();
    // Renders the screen with the native widgets into a PNG.
    bool screenshot(const std::string& pngPath);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A text field as the headless platform keeps it. typeText() behaves like a user typing:
// began (when it takes the keyboard), then one editing event per character.
class HeadlessTextField final : public TextField {
public:
    HeadlessTextField(Runtime& runtime, std::weak_ptr<KeyboardState> keyboardState);
    ~HeadlessTextField() override;
    HeadlessTextField(const HeadlessTextField&) = delete;
    HeadlessTextField& operator=(const HeadlessTextField&) = delete;

    void typeText(const std::string& s);
    void submit();   // the return key
    void focus();    // takes the keyboard (began); the previous holder hears ended

    const std::string& text() const override { return text_; }
    void setText(const std::string& t) override { text_ = t; }
    void setPlaceholder(const std::string& p) override { placeholder = p; }
    void setSecure(bool on) override { secure = on; }
    void setKeyboardType(KeyboardType k) override { keyboard = k; }
    void setReturnKey(ReturnKey k) override { returnKey = k; }
    void setFont(const std::string& family, double size) override { font = family; fontSize = size; }
    void setTextColor(Color c) override { color = c; }
    void setBackgroundVisible(bool on) override { background = on; }
    void setAlign(int a) override { align = a; }
    void setFrame(double cx, double cy, double cw, double ch) override { x = cx; y = cy; w = cw; h = ch; }
    void setVisible(bool on) override { visible = on; }
    bool isVisible() const override { return visible && !removed; }
    void setListener(TextInputListener fn) override { listener_ = std::move(fn); }
    void remove() override;

    double x = 0, y = 0, w = 0, h = 0;
    std::string placeholder;
    bool secure = false, visible = true, removed = false;
    KeyboardType keyboard = KeyboardType::Default;
    ReturnKey returnKey = ReturnKey::Default;
    std::string font = "Ebrima";
    double fontSize = 14;
    Color color = Color::black();
    bool background = true;
    int align = -1;

    bool hasKeyboard() const { return focused_; }
    // Loses the keyboard (ended), as when another field or nothing takes it.
    void blur();

private:
    void emit(TextInputEvent e);
    Runtime& runtime_;
    std::weak_ptr<KeyboardState> keyboard_;
    std::string text_;
    TextInputListener listener_;
    bool focused_ = false;
    Lifetime life_;  // deferred events die with the field
};

class HeadlessWebView final : public WebView {
public:
    explicit HeadlessWebView(Runtime& runtime) : runtime_(runtime) {}
    // Asks the listener later, then records the address as loaded unless it was vetoed.
    void load(const std::string& url) override;
    void setListener(UrlRequestListener fn) override { listener_ = std::move(fn); }
    void remove() override { removed = true; }
    std::string currentUrl() const override { return current_; }
    // Simulates the page navigating (a link, a redirect); answers whether it was allowed.
    bool navigate(const std::string& url, UrlRequestEvent::Type type = UrlRequestEvent::Type::Link);
    std::vector<std::string> requested;  // every address asked about
    std::vector<std::string> loaded;     // the ones allowed
    double x = 0, y = 0, w = 0, h = 0;
    bool removed = false;

private:
    Runtime& runtime_;
    UrlRequestListener listener_;
    std::string current_;
    Lifetime life_;
};

}  // namespace tessel::headless
