/*
 * Connects the app to the simulator through a record of callbacks: launch picks the settings and
 * starts the app, addCommands adds a scripted login, and contentWidth chooses the layout width.
 * The running App passes between them as an untyped pointer.
 */
#include "simulator/WickoraSimApp.h"

#include <memory>

#include "main.h"
#include "utilities/records.h"

namespace wickora {

namespace {

struct LoginState {
    bool done = false;
    Json record;
};

// Turns the asynchronous login into one script step by running the driver until the reply has set
// the shared state.
tessel::StepResult login(tessel::Driver& driver, App& app, const tessel::ScriptLine& line) {
    if (line.args.size() != 2) return tessel::StepResult::fail("usage: login \"USER\" \"PASS\"");
    // Shared with the callback, because a reply can arrive after the wait has timed out and this
    // function has returned.
    auto state = std::make_shared<LoginState>();
    app.parse.loginUser(Json{{"username", line.args[0]}, {"password", line.args[1]}},
                        [state, &app](const Json& record) {
                            state->done = true;
                            state->record = record;
                            if (isSuccess(record)) {
                                app.parse.saveUserCredentials(records::credentialsFromUser(record.value("response", Json())));
                            }
                        });
    // Waits at most 15 seconds.
    if (!driver.waitUntil([state] { return state->done; }, 15000)) {
        return tessel::StepResult::fail("login: the backend did not answer");
    }
    driver.settle();
    if (!isSuccess(state->record)) {
        return tessel::StepResult::fail("login as " + line.args[0] + " failed: " +
                                        state->record.value("error", std::string("unknown error")));
    }
    return tessel::StepResult::pass();
}

}  // namespace

void addDriverCommands(tessel::Driver& driver, App& app) {
    driver.addCommand("login", [&app](tessel::Driver& d, const tessel::ScriptLine& line) { return login(d, app, line); });
}

sim::SimApp simApp() {
    sim::SimApp s;
    s.name = "wickora";
    s.launch = [](tessel::Engine& engine, const nlohmann::json& settingsFile) -> std::shared_ptr<void> {
        StartUpOptions options;
        // An empty object counts as no settings, so the build's own are used.
        const bool given = settingsFile.is_object() && !settingsFile.empty();
        options.settings = given ? settingsFromJson(settingsFile) : buildSettings();
        // The shared pointer is made as App first, so the right destructor runs even though it is
        // handed on as void.
        return std::shared_ptr<App>(startUp(engine, std::move(options)));
    };
    s.addCommands = [](tessel::Driver& driver, void* instance) {
        // The cast is valid only for the App pointer that launch produced.
        if (instance) addDriverCommands(driver, *static_cast<App*>(instance));
    };
    s.contentWidth = [](const tessel::DeviceFacts& device) { return contentWidthFor(device.model); };
    return s;
}

}  // namespace wickora
