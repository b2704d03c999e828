#pragma once
// The headless platform: no screen, everything native is recorded so tests and the driver can
// look at it and act on it (press an alert's button, type into a field, fire a push).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine.h"
#include "render/Renderer.h"

namespace tessel::headless {

struct RecordedAlert {
    AlertId id = 0;
    std::string title, message;
    std::vector<std::string> buttons;
    bool open = true;
};

struct RecordedSound {
    std::string file;
    int channel = 0;
    int loops = 0;
    double timeMs = 0;
};

struct HeadlessOptions {
    bool hasStore = true;          // purchases() answers a simulated store
    std::string storeName = "apple";
    bool online = true;            // connectivity probe's answer
    std::string pushToken = "headless-push-token";
};

class HeadlessTextField;
class HeadlessWebView;

class HeadlessPlatform final : public Platform {
public:
    HeadlessPlatform(Engine& engine, HeadlessOptions options = {});
    ~HeadlessPlatform() override;

    NativeUI& nativeUI() override;
    Audio& audio() override;
    PurchaseService* purchases() override;
    PushService& push() override;
    Analytics& analytics() override;
    Connectivity& connectivity() override;
    FacebookService& facebook() override;
    CredentialStore& credentials() override;
    void log(const std::string& line) override;
    Automation& automation() override;

    // ---- Inspection and control for tests and the driver ----
    const std::vector<RecordedAlert>& alerts() const;
    const RecordedAlert* openAlert() const;  // the newest alert still open
    // Presses a button of the open alert by label (false when none matches) or by 1-based index.
    bool pressAlertButton(const std::string& label);
    bool pressAlertButton(int index);
    bool cancelOpenAlert();

    std::vector<HeadlessTextField*> textFields() const;  // live ones, creation order
    HeadlessTextField* textField(const std::string& id) const;
    std::vector<HeadlessWebView*> webViews() const;

    const std::vector<RecordedSound>& soundsPlayed() const;
    const std::vector<std::string>& openedUrls() const;
    const std::vector<std::pair<std::string, std::map<std::string, std::string>>>& analyticsEvents() const;
    const std::vector<std::string>& logLines() const;
    const std::vector<ShareRequest>& shares() const;
    std::vector<LocalNotificationSpec> scheduledLocal() const;

    // Delivers a remote notification (as if the push service received it).
    void deliverPush(const NotificationEvent& e);
    // Store simulation: how the next purchase ends.
    void setNextPurchaseState(StoreTransaction::State s);
    void setOnline(bool on);

    // Paints native widgets (text fields, web views, open alert) over a rendered screen.
    OverlayPainter& overlay();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A text field as the headless platform keeps it. typeText() behaves like a user typing:
// began (first time focused), then one editing event per character.
class HeadlessTextField final : public TextField {
public:
    // ... implemented in HeadlessPlatform.cpp; the driver uses these:
    void typeText(const std::string& s);
    void submit();   // the return key
    void focus();
    double x = 0, y = 0, w = 0, h = 0;
    std::string placeholder;
    bool secure = false, visible = true, removed = false;
    KeyboardType keyboard = KeyboardType::Default;
    ReturnKey returnKey = ReturnKey::Default;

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
    void remove() override { removed = true; }

    std::string font = "Ebrima";
    double fontSize = 14;
    Color color = Color::black();
    bool background = true;
    int align = -1;

private:
    friend class HeadlessPlatform;
    Runtime* runtime_ = nullptr;
    std::string text_;
    TextInputListener listener_;
    bool began_ = false;
};

class HeadlessWebView final : public WebView {
public:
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
    friend class HeadlessPlatform;
    UrlRequestListener listener_;
    std::string current_;
};

}  // namespace tessel::headless
