#include "utilities/NotificationsController.h"

#include "App.h"

namespace wickora {

NotificationsController::NotificationsController(App& app) : objectId(app.parse.getInstallationId()), app_(app) {}

}  // namespace wickora
