#pragma once
// What the headless and the windowed runs share: reading a setting, the engine's configuration,
// and a run that reports failures and removes a throwaway data folder afterwards.
#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "Engine.h"
#include "SimApps.h"
#include "SimOptions.h"

namespace sim {

// A text setting, or "" when absent or not text.
std::string setting(const nlohmann::json& settings, const char* key);

tessel::EngineConfig engineConfig(const SimOptions& options, const SimApp& app,
                                  const std::filesystem::path& resourceDir, const std::filesystem::path& dataDir);

// Runs body with a data folder: `dataDir`, or when empty a fresh temporary one removed afterwards.
// An exception is printed as "wickora-sim: ..." and the run answers 2.
int runSession(const std::filesystem::path& dataDir, const std::function<int(const std::filesystem::path&)>& body);

}  // namespace sim
