#pragma once
// Desktop notifications for the simulator through GLib's GNotification: a push that arrives
// while the window is minimised shows on the desktop, as on a phone's lock screen, and a click on
// it hands back the key it was shown with. Without a session bus (a bare X server) nothing can
// show: available() is false and the caller delivers the push itself.
#include <functional>
#include <memory>
#include <string>

namespace tessel::gtk {

class DesktopNotifier {
public:
    // appName: the app's own name, made into the desktop's application id.
    explicit DesktopNotifier(const std::string& appName);
    ~DesktopNotifier();
    DesktopNotifier(const DesktopNotifier&) = delete;
    DesktopNotifier& operator=(const DesktopNotifier&) = delete;

    bool available() const;
    // False when it could not be shown.
    bool show(const std::string& title, const std::string& body, const std::string& key);

    std::function<void(const std::string& key)> onClick;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tessel::gtk
