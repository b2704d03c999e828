#pragma once
// Runs an app without a window: the headless platform, a virtual or real clock, and the script.
#include <filesystem>

#include <nlohmann/json.hpp>

#include "SimApps.h"
#include "SimOptions.h"

namespace sim {

// Returns the process exit code: 0 when every script line held, 1 when one failed, 2 when the
// run could not start.
int runHeadless(const SimOptions& options, const SimApp& app, const nlohmann::json& settings,
                const std::filesystem::path& resourceDir);

}  // namespace sim
