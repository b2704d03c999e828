// wickora-sim: runs the Wickora app (or the built-in demo) headless under a script, or — in a
// GTK build — in a desktop window.
#include <iostream>

#include "HeadlessRun.h"
#include "SimApps.h"
#include "SimOptions.h"
#ifdef WICKORA_WINDOWED
#include "Windowed.h"
#endif

namespace {

// Looks the app up by its exact name. A name given on the command line is never replaced by a
// default, so a misspelt one gives null and main lists the known names. The result points into
// apps, so that vector must stay alive and unchanged while it is used.
const sim::SimApp* chooseApp(const std::vector<sim::SimApp>& apps, const std::string& wanted) {
    auto find = [&](const std::string& name) -> const sim::SimApp* {
        for (auto& a : apps)
            if (a.name == name) return &a;
        return nullptr;
    };
    if (!wanted.empty()) return find(wanted);
    if (auto* w = find("wickora")) return w;
    return find("demo");
}

}  // namespace

// The steps build on each other: the options name the app and the settings file, and the resource
// folder must be known before the settings, whose default file lies under it. A failure in
// parsing, choosing or loading ends with 2, the code the runners also use for a run that could not
// start.
int main(int argc, char** argv) {
    std::string error;
    auto options = sim::parseOptions(argc, argv, error);
    if (!options) {
        std::cerr << (error.empty() ? "" : "wickora-sim: " + error + "\n") << sim::usageText();
        return 2;
    }
    auto apps = sim::simApps();
    const sim::SimApp* app = chooseApp(apps, options->app);
    if (!app) {
        std::cerr << "wickora-sim: no app named \"" << options->app << "\"; known:";
        for (auto& a : apps) std::cerr << ' ' << a.name;
        std::cerr << '\n';
        return 2;
    }
    auto resources = sim::resourceDirectory(argv[0]);
    auto settings = sim::loadSettings(*options, resources, error);
    if (!settings) {
        std::cerr << "wickora-sim: " << error << '\n';
        return 2;
    }

    if (options->headless) return sim::runHeadless(*options, *app, *settings, resources);
#ifdef WICKORA_WINDOWED
    return sim::runWindowed(*options, *app, *settings, resources);
#else
    std::cerr << "wickora-sim: this build has no window mode; run with --headless\n";
    return 2;
#endif
}
