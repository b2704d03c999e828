#pragma once
// Wickora as an app of wickora-sim: its launcher and its own script commands.
#include "SimApps.h"

namespace wickora {

// Adds `login "USER" "PASS"`: logs in through the backend client and keeps the credentials the
// way the sign-in screen does.
class App;
void addDriverCommands(tessel::Driver& driver, App& app);

sim::SimApp simApp();

}  // namespace wickora
