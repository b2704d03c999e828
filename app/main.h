#pragma once
// The start-up sequence of the app: builds the App (every global in its order) and enters the
// splash screen. The platform calls it once per launch.
#include <memory>

#include "App.h"

namespace wickora {

std::unique_ptr<App> startUp(tessel::Engine& engine, StartUpOptions options);

}  // namespace wickora
