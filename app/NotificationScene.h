#pragma once
// The notifications screen. Placeholder until its own work: the bar and a way back to the menu.
#include "PlaceholderScene.h"

namespace wickora {

class NotificationScene final : public PlaceholderScene {
public:
    explicit NotificationScene(App& app) : PlaceholderScene(app, "Notifications", "home", false) {}
};

}  // namespace wickora
