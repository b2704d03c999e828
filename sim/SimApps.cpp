// The registry of runnable apps. An app adds itself with one line below (and links its library
// in sim/CMakeLists.txt).
#include "SimApps.h"
#include "WickoraSimApp.h"

namespace sim {

std::vector<SimApp> simApps() {
    std::vector<SimApp> apps;
    apps.push_back(wickoraApp());
    apps.push_back(demoApp());
    return apps;
}

}  // namespace sim
