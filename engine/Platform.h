#pragma once
// What a platform (headless, GTK) supplies to an engine instance.
#include <memory>

#include "native/NativeUI.h"
#include "Automation.h"
#include "net/Http.h"
#include "services/Audio.h"
#include "services/Notifications.h"
#include "services/Services.h"
#include "services/Store.h"
#include "storage/KeyValueStore.h"

namespace tessel {

class Engine;

class Platform {
public:
    virtual ~Platform() = default;
    virtual NativeUI& nativeUI() = 0;
    virtual Audio& audio() = 0;
    virtual PurchaseService* purchases() = 0;  // null: no store on this device
    virtual PushService& push() = 0;
    virtual Analytics& analytics() = 0;
    virtual Connectivity& connectivity() = 0;
    virtual FacebookService& facebook() = 0;
    virtual CredentialStore& credentials() = 0;
    // The automation hooks of this platform (the driver acts through them).
    virtual Automation& automation() = 0;
    // Ends the app as the system would (the Android quit confirmation). Listeners hear
    // ApplicationExit first.
    virtual void exitApp() = 0;
    // Diagnostic console; the app may switch it off (device builds drop every line).
    virtual void log(const std::string& line) = 0;
};

// Builds a platform once the engine's runtime, stage, storage and network exist.
using PlatformFactory = std::function<std::unique_ptr<Platform>(Engine&)>;

}  // namespace tessel
