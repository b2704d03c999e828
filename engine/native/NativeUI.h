#pragma once
// Native UI that the platform draws over (or beside) the app's own drawing. All listeners are
// called later on the event thread, never from inside the call that caused them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/Paint.h"

namespace tessel {

// ---- Alerts ---------------------------------------------------------------------------------
using AlertId = std::uint64_t;

struct AlertEvent {
    enum class Action { Clicked, Cancelled };
    Action action = Action::Clicked;
    int index = 0;  // 1-based index of the button pressed; 0 when cancelled
};
using AlertListener = std::function<void(const AlertEvent&)>;

// ---- Text fields ------------------------------------------------------------------------------
enum class KeyboardType { Default, Email, Number, Phone, Url, Decimal };
enum class ReturnKey { Default, Done, Go, Next, Search, Send };

struct TextInputEvent {
    enum class Phase { Began, Editing, Ended, Submitted };
    Phase phase = Phase::Began;
    std::string text;            // the field's text after the change
    std::string oldText;         // editing only
    std::string newCharacters;   // editing only
    int startPosition = 0;       // editing only: where the change began
};
using TextInputListener = std::function<void(const TextInputEvent&)>;

class TextField {
public:
    virtual ~TextField() = default;
    virtual const std::string& text() const = 0;
    virtual void setText(const std::string& t) = 0;  // no input events
    virtual void setPlaceholder(const std::string& p) = 0;
    virtual void setSecure(bool on) = 0;
    virtual void setKeyboardType(KeyboardType k) = 0;
    virtual void setReturnKey(ReturnKey k) = 0;
    virtual void setFont(const std::string& family, double size) = 0;
    virtual void setTextColor(Color c) = 0;
    virtual void setBackgroundVisible(bool on) = 0;
    virtual void setAlign(int align /* -1 left, 0 centre, 1 right */) = 0;
    virtual void setFrame(double x, double y, double w, double h) = 0;  // centre x, y; content units
    virtual void setVisible(bool on) = 0;  // hide / show
    virtual bool isVisible() const = 0;
    virtual void setListener(TextInputListener fn) = 0;
    virtual void remove() = 0;  // gone from screen; later calls do nothing
    std::string id;             // for the automation driver
};

// ---- Web view -------------------------------------------------------------------------------
struct UrlRequestEvent {
    std::string url;
    enum class Type { Link, Form, History, Reload, Other } type = Type::Other;
};
// Asked before every address loads (the first included); answering false vetoes it.
using UrlRequestListener = std::function<bool(const UrlRequestEvent&)>;

class WebView {
public:
    virtual ~WebView() = default;
    virtual void load(const std::string& url) = 0;
    virtual void setListener(UrlRequestListener fn) = 0;
    virtual void remove() = 0;
    virtual std::string currentUrl() const = 0;
};

// ---- Share and mail -------------------------------------------------------------------------
struct ShareRequest {
    std::string service;  // "share" (the system share sheet), "twitter", "facebook", "mail"
    std::string message;
    std::string subject;  // mail
    std::vector<std::string> to;  // mail recipients
    std::vector<std::string> urls;
    std::vector<std::pair<std::string, BaseDir>> images;  // pictures to attach
    bool isHtml = false;
    std::function<void(bool completed)> onComplete;
};

// ---- Picture pickers ----------------------------------------------------------------------
enum class PictureSource { Camera, PhotoLibrary };

struct PickedPicture {
    enum class Outcome { Picked, Cancelled, Failed } outcome = Outcome::Cancelled;
    std::string file;   // Picked: the copy's name in the temporary directory
    std::string error;  // Failed: why, for the console
};
using PicturePickListener = std::function<void(const PickedPicture&)>;

class NativeUI {
public:
    virtual ~NativeUI() = default;

    virtual AlertId showAlert(const std::string& title, const std::string& message,
                              const std::vector<std::string>& buttons, AlertListener listener) = 0;
    // Closes an alert without a button: its listener hears Cancelled.
    virtual void cancelAlert(AlertId id) = 0;

    virtual std::shared_ptr<TextField> createTextField(double x, double y, double w, double h) = 0;
    virtual void setKeyboardFocus(TextField* field) = 0;  // null: hide the keyboard

    // Centre x, y and size in content units.
    virtual std::shared_ptr<WebView> createWebView(double x, double y, double w, double h) = 0;

    virtual void setActivityIndicator(bool on) = 0;
    virtual void setStatusBarHidden(bool hidden) = 0;

    // Opens a web, mail ("mailto:") or phone address outside the app; answers whether it could.
    virtual bool openUrl(const std::string& url) = 0;

    // The store's rate-this-app pop-up for an app id (iOS store id or Android package name).
    virtual bool showRatePopup(const std::string& storeAppId) = 0;

    virtual bool canShowShare(const std::string& service) const = 0;
    virtual bool showShare(ShareRequest request) = 0;

    virtual bool hasCamera() const = 0;
    // Lets the player choose a picture; a chosen one is copied into the temporary directory as
    // tempName (what it holds is not checked). The listener is called once, later.
    virtual void pickPicture(PictureSource source, const std::string& tempName, PicturePickListener listener) = 0;
};

}  // namespace tessel
