#pragma once
// Smaller platform services: analytics, connectivity, device facts, application and key events,
// Facebook log-in.
#include <functional>
#include <map>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/Lifetime.h"
#include "core/Signal.h"

namespace tessel {

struct DeviceFacts {
    std::string model = "iPhone";   // e.g. "iPhone", "iPad", "Nexus 5", "KFTT", "Kindle Fire"
    std::string environment = "simulator";  // "simulator" or "device"
    std::string platformName = "iPhone OS"; // "iPhone OS" or "Android"
    int pixelWidth = 640, pixelHeight = 1136;
};

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void init(const std::string& key) = 0;
    virtual void logEvent(const std::string& name, const std::map<std::string, std::string>& params = {}) = 0;
};

class Connectivity {
public:
    virtual ~Connectivity() = default;
    // Asks whether the network can be reached; the answer comes later on the event thread. An
    // answer that comes after the owner's lifetime has ended is dropped.
    void test(std::function<void(bool reachable)> done, const Lifetime* owner = nullptr) {
        if (!done) return;
        probe([ref = OwnerRef(owner), done = std::move(done)](bool reachable) {
            if (ref.alive()) done(reachable);
        });
    }

protected:
    virtual void probe(std::function<void(bool reachable)> done) = 0;
};

struct SystemEvent {
    enum class Type { ApplicationStart, ApplicationSuspend, ApplicationResume, ApplicationExit, ApplicationOpen };
    Type type = Type::ApplicationStart;
    std::string url;  // ApplicationOpen: the address that opened the app
};

struct KeyEvent {
    std::string keyName;  // "back", "volumeUp", "volumeDown", "menu", ...
    enum class Phase { Down, Up } phase = Phase::Down;
};

struct FacebookSession {
    enum class Phase { Login, LoginFailed, LoginCancelled, Logout } phase = Phase::LoginFailed;
    std::string token;
    double expiration = 0;  // seconds since the epoch
    std::string error;
};

class FacebookService {
public:
    virtual ~FacebookService() = default;
    virtual void login(const std::string& appId, const std::vector<std::string>& permissions,
                       std::function<void(const FacebookSession&)> done) = 0;
    virtual void logout() = 0;
    // Graph request, e.g. "me"; done gets the decoded record or an error text.
    virtual void request(const std::string& path, const std::map<std::string, std::string>& params,
                         std::function<void(const nlohmann::json& result, const std::string& error)> done) = 0;
};

// Application-wide events. Key listeners answer whether they consumed the key; an unconsumed
// key goes to the platform's default action (back: leave the app).
struct AppEvents {
    Signal<const SystemEvent&> system;
    ConsumableSignal<const KeyEvent&> key;
    // Something the app stored could not be written to the device (disk full, read-only): the
    // store or credential's name and why. What was stored stays right in memory.
    Signal<const std::string&> saveFailed;
};

}  // namespace tessel
