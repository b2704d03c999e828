#pragma once
// Runs an app in the simulator's window (the GTK platform): played by hand, or driven by a
// script through the real widgets.
#include <filesystem>

#include <nlohmann/json.hpp>

#include "SimApps.h"
#include "SimOptions.h"

namespace sim {

// Returns the process exit code: 0 when the window was closed or every script line held, 1 when
// a line failed, 2 when the window could not open.
int runWindowed(const SimOptions& options, const SimApp& app, const nlohmann::json& settings,
                const std::filesystem::path& resourceDir);

}  // namespace sim
