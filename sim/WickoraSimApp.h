#pragma once
// Wickora as an app of wickora-sim: its launcher and its own script commands (`login "USER"
// "PASS"` logs in through the backend client and keeps the credentials the way the sign-in screen
// does; `sign-up "USER" "PASS"` makes the account).
#include "SimApps.h"

namespace sim {

SimApp wickoraApp();

}  // namespace sim
