/*
 * Reads text settings, fills in the engine's configuration and wraps a run's body so that a
 * temporary folder is made before it and removed after it, whether the body returns or throws a
 * standard exception.
 */
#include "SimSession.h"

#include <iostream>

#include "storage/Directories.h"

namespace sim {

std::string setting(const nlohmann::json& settings, const char* key) {
    auto it = settings.find(key);
    return it != settings.end() && it->is_string() ? it->get<std::string>() : std::string();
}

tessel::EngineConfig engineConfig(const SimOptions& options, const SimApp& app,
                                  const std::filesystem::path& resourceDir, const std::filesystem::path& dataDir) {
    tessel::EngineConfig config;
    config.appName = app.displayName;
    config.device = options.device;
    // An app may leave contentWidth unset, and calling an empty std::function would throw.
    config.contentWidth = app.contentWidth ? app.contentWidth(options.device) : 320;
    config.resourceDir = resourceDir;
    config.dataDir = dataDir;
    return config;
}

int runSession(const std::filesystem::path& dataDir, const std::function<int(const std::filesystem::path&)>& body) {
    std::filesystem::path folder = dataDir;
    const bool throwaway = folder.empty();
    int status = 2;
    try {
        // Made inside the try, so a failure here also ends as status 2. The folder name then stays
        // empty and the removal below is skipped.
        if (throwaway) folder = tessel::makeTemporaryDirectory("wickora-sim");
        status = body(folder);
    } catch (const std::exception& e) {
        std::cerr << "wickora-sim: " << e.what() << '\n';
        status = 2;
    }
    if (throwaway && !folder.empty()) {
        std::error_code ec;
        // The error_code keeps a failed removal from throwing and so replacing the status of the
        // run.
        std::filesystem::remove_all(folder, ec);
    }
    return status;
}

}  // namespace sim
