#pragma once
// What the automation driver needs from a platform to act as a user would: see and answer the
// open alert, type into and submit text fields, press keys, deliver pushes, take screenshots.
// The headless and the GTK platforms both implement it (the GTK one on its real widgets).
#include <optional>
#include <string>
#include <vector>

#include "services/Notifications.h"
#include "services/Services.h"

namespace tessel {

struct AlertInfo {
    std::string title, message;
    std::vector<std::string> buttons;
};

struct FieldInfo {
    std::string id;
    std::string text;
    std::string placeholder;
    bool secure = false;
    bool visible = true;
    double x = 0, y = 0, w = 0, h = 0;  // centre and size, content units
};

struct WebViewInfo {
    std::string url;
    std::vector<std::string> requested;
    double x = 0, y = 0, w = 0, h = 0;
};

class Automation {
public:
    virtual ~Automation() = default;
    virtual std::optional<AlertInfo> openAlert() const = 0;
    virtual bool pressAlertButton(const std::string& label) = 0;
    virtual bool cancelAlert() = 0;
    virtual std::vector<FieldInfo> fields() const = 0;
    // Types like a user (began, then editing per character); false when no such visible field.
    virtual bool typeInto(const std::string& fieldId, const std::string& text) = 0;
    virtual bool submitField(const std::string& fieldId) = 0;
    virtual std::vector<WebViewInfo> webViews() const = 0;
    virtual void sendKey(const KeyEvent& key) = 0;
    virtual void sendSystemEvent(const SystemEvent& e) = 0;
    virtual void deliverPush(const NotificationEvent& e) = 0;
    // Writes a PNG of the whole screen as the user sees it, native widgets included.
    virtual bool screenshot(const std::string& pngPath) = 0;
    // Opened URLs, analytics events and log lines, newest last (for expect lines and dumps).
    virtual std::vector<std::string> openedUrls() const = 0;

    // A platform with its own event loop (the GTK window) runs it for ms of real time, stepping
    // the runtime meanwhile, and answers true. The headless platform has none and answers false:
    // the driver then moves the clock itself (Runtime::advance or stepping in real time).
    virtual bool pump(double ms) {
        (void)ms;
        return false;
    }
    // False once the user has closed the window: a script stops there.
    virtual bool isOpen() const { return true; }
};

}  // namespace tessel
