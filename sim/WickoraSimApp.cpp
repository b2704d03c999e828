/*
 * Makes the Wickora app launchable by the simulator and gives scripts two account commands. The
 * launcher chooses the settings, starts the app and hands it to RunningWickora, which owns it and
 * registers the commands. Each command sends its request through app.parse, waits through the
 * driver until the reply callback marks a shared LoginState as done, and turns the record into a
 * pass or a failure. Only login saves credentials, so a script that signs up still has to log in
 * afterwards.
 */
#include "WickoraSimApp.h"

#include <memory>

#include "main.h"
#include "utilities/records.h"

namespace sim {

namespace {

using wickora::App;
using wickora::Json;
using wickora::isSuccess;
namespace records = wickora::records;

// The reply code that signUp accepts although the request itself failed.
constexpr int kUserNameTaken = 202;

// Shared by a command and its reply callback. The callback holds its own shared_ptr, so a reply
// that arrives after the command has given up waiting still finds the state alive.
struct LoginState {
    bool done = false;
    Json record;
};

tessel::StepResult login(tessel::Driver& driver, App& app, const tessel::ScriptLine& line) {
    if (line.args.size() != 2) return tessel::StepResult::fail("usage: login \"USER\" \"PASS\"");
    auto state = std::make_shared<LoginState>();
    app.parse.loginUser(Json{{"username", line.args[0]}, {"password", line.args[1]}},
                        [state, &app](const Json& record) {
                            state->done = true;
                            state->record = record;
                            // The credentials are saved inside the callback, before the waiting
                            // command goes on, so they are in place by the time the next script
                            // line runs.
                            if (isSuccess(record)) {
                                app.parse.saveUserCredentials(records::credentialsFromUser(record.value("response", Json())));
                            }
                        });
    // No reply is a separate case from a refusal: the record has not been filled yet, so there is
    // no error text to read from it.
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

// Makes an account for scripts that need a signed-in player; a name already taken is fine (a
// second run of the same script), the password is then checked by login.
tessel::StepResult signUp(tessel::Driver& driver, App& app, const tessel::ScriptLine& line) {
    if (line.args.size() != 2) return tessel::StepResult::fail("usage: sign-up \"USER\" \"PASS\"");
    auto state = std::make_shared<LoginState>();
    const std::string& user = line.args[0];
    // The e-mail and the display name are built from the user name, and the remaining fields are
    // fixed, so two arguments are enough for a complete account.
    app.parse.createUser(Json{{"username", user}, {"password", line.args[1]}, {"email", user + "@example.com"},
                              {"name", user}, {"photoTag", 2}, {"countryName", "India"},
                              {"randomLimits", {{"lower", 1}, {"upper", 10}, {"pUpper", 5}}},
                              {"multiplier", Json::array()}},
                         [state](const Json& record) {
                             state->done = true;
                             state->record = record;
                         });
    if (!driver.waitUntil([state] { return state->done; }, 15000)) {
        return tessel::StepResult::fail("sign-up: the backend did not answer");
    }
    // A failed reply without a code reads as 0, which is not kUserNameTaken, so it is reported as
    // a failure.
    if (!isSuccess(state->record) && state->record.value("code", 0) != kUserNameTaken) {
        return tessel::StepResult::fail("sign-up as " + user + " failed: " +
                                        state->record.value("error", std::string("unknown error")));
    }
    return tessel::StepResult::pass();
}

class RunningWickora final : public RunningApp {
public:
    explicit RunningWickora(std::unique_ptr<App> app) : app_(std::move(app)) {}
    void addCommands(tessel::Driver& driver) override {
        // The commands keep a reference to the app owned here, so the driver must not run them
        // once this object is gone. The runners finish the script before they reset the instance.
        App& app = *app_;
        driver.addCommand("login", [&app](tessel::Driver& d, const tessel::ScriptLine& line) { return login(d, app, line); });
        driver.addCommand("sign-up", [&app](tessel::Driver& d, const tessel::ScriptLine& line) { return signUp(d, app, line); });
    }

private:
    std::unique_ptr<App> app_;
};

}  // namespace

SimApp wickoraApp() {
    SimApp s;
    s.name = "wickora";
    s.displayName = "Wickora";
    s.launch = [](tessel::Engine& engine, const nlohmann::json& settingsFile,
                  const LaunchOptions& launch) -> std::unique_ptr<RunningApp> {
        wickora::StartUpOptions options;
        options.ISDEBUG = launch.debug;
        // The two sources are not merged here. An empty record, as loadSettings gives for an
        // absent file, selects buildSettings, while a file with a single key already goes through
        // settingsFromJson.
        const bool given = settingsFile.is_object() && !settingsFile.empty();
        options.settings = given ? wickora::settingsFromJson(settingsFile) : wickora::buildSettings();
        return std::make_unique<RunningWickora>(wickora::startUp(engine, std::move(options)));
    };
    // Only the model is passed on, so a different --pixels value does not change the layout width.
    s.contentWidth = [](const tessel::DeviceFacts& device) { return wickora::contentWidthFor(device.model); };
    return s;
}

}  // namespace sim
