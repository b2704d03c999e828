#pragma once
// Push registration, remote and local notifications, and the app icon's badge.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Signal.h"

namespace tessel {

struct NotificationEvent {
    enum class Type { RemoteRegistration, Remote, Local };
    Type type = Type::Remote;
    std::string token;            // RemoteRegistration: the device token
    std::string alert;            // the text shown
    std::string sound;
    int badge = 0;
    nlohmann::json custom = nlohmann::json::object();  // the payload's custom record
    bool debug = false;           // the payload's debug flag (a test notification)
    enum class State { Active, Inactive } applicationState = State::Active;  // Inactive: it opened the app
};

struct LocalNotificationSpec {
    double delaySeconds = 0;
    std::string alert;
    std::string sound;
    int badge = 0;
    nlohmann::json custom = nlohmann::json::object();
};

class PushService {
public:
    virtual ~PushService() = default;
    // Asks for a device token; it arrives as a RemoteRegistration event.
    virtual void registerForPush() = 0;
    virtual void setBadge(int n) = 0;
    virtual int badge() const = 0;
    virtual void cancelAllLocal() = 0;
    virtual std::string scheduleLocal(const LocalNotificationSpec& notice) = 0;  // returns its id
    Signal<const NotificationEvent&> onNotification;
};

}  // namespace tessel
