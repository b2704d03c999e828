#pragma once
// Push for the simulator: the device token is the simulator's test token from the settings, and
// remote notifications come from the backend world's push relay, long-polled in the background
// through the engine's network. Local notifications fire on the runtime's clock.
#include <functional>
#include <map>
#include <string>

#include "Engine.h"

namespace tessel::gtk {

class RelayPush final : public PushService {
public:
    struct Hooks {
        std::function<void(int badge)> badgeChanged;
        std::function<void(const std::string& text)> showNotification;  // a fired local notification
        std::function<void(const std::string& line)> log;
        // A push that arrived while the app is in the background, shown on the desktop; false
        // when it could not be, and the push is delivered at once.
        std::function<bool(const std::string& alert, const std::string& key)> showAway;
    };
    RelayPush(Engine& engine, std::string token, std::string relayUrl, Hooks hooks);
    ~RelayPush() override;

    // Starts listening at the token (once); the platform calls it when its window is up.
    void start();
    void registerForPush() override;
    void setBadge(int n) override;
    int badge() const override { return badge_; }
    void cancelAllLocal() override;
    std::string scheduleLocal(const LocalNotificationSpec& notice) override;

    // Hands a remote notification to the app later on the loop (the relay's pushes and the
    // driver's `push` lines both come this way).
    void deliver(NotificationEvent e);
    // The desktop notification with this key was clicked: the app gets its push, as one that
    // opened it. False when no push waits under that key.
    bool openAway(const std::string& key);
    void setForeground(bool on) { foreground_ = on; }
    std::size_t pendingLocal() const { return local_.size(); }

private:
    void poll();
    void onPollReply(const HttpEvent& e);
    void retryLater();
    void arrived(NotificationEvent e);

    Engine& engine_;
    std::string token_, relayUrl_;
    Hooks hooks_;
    int badge_ = 0;
    bool foreground_ = true;
    bool started_ = false;
    RequestId inFlight_ = 0;
    double retryMs_ = 0;
    std::map<std::string, TimerHandle> local_;
    std::map<std::string, NotificationEvent> away_;  // shown on the desktop, waiting for a click
    int lastAway_ = 0;
    int lastLocal_ = 0;
    Lifetime life_;
};

}  // namespace tessel::gtk
