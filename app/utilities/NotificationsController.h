#pragma once
// The push-notification controller. Placeholder: it keeps this device's installation id from
// the session store; registration and push handling come with the push work.
#include <optional>
#include <string>

namespace wickora {

class App;

class NotificationsController {
public:
    explicit NotificationsController(App& app);
    std::optional<std::string> objectId;  // this device's installation

private:
    [[maybe_unused]] App& app_;
};

}  // namespace wickora
