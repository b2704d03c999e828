#pragma once
// The automation driver: runs a script line by line against one engine, acting as a user would
// (taps through normal hit testing, typing, alert buttons, keys, app events, pushes) and checking
// what is on screen. On the first line that does not hold it prints the line number, the command
// and what was on screen, and stops.
//
// Built-in commands (arguments in double quotes where they hold blanks):
//   tap "TEXT" | tap id=ID      the topmost visible text equal to TEXT, or object with that id or
//                               name, tapped at the centre of its bounds (a cover above blocks it)
//   tap-at X Y                  drag X1 Y1 X2 Y2 [MS]
//   pinch X Y FROM TO [MS]      two fingers around (X, Y), FROM apart moving to TO apart
//   type ID "TEXT"              return ID
//   alert "BUTTON"              alert-cancel            expect-alert "TEXT"     expect-no-alert
//   expect "TEXT"               expect-no "TEXT"        (a whole visible text, alert text, button or
//                                                       field equals TEXT, surrounding blanks aside)
//   expect-part "TEXT"          expect-no-part "TEXT"   wait-for-part "TEXT" [MS]   (TEXT inside one)
//   expect-scene NAME           expect-field ID "TEXT"  expect-opened "URL-PART"
//   wait MS                     wait-for "TEXT" [MS]    wait-scene NAME [MS]   (MS up to kMaxWaitMs)
//   key NAME [down|up]          app suspend|resume|open [URL]|exit|start
//                               (`key back` with an alert open closes the alert, as Android does)
//   push JSON                   {"alert", "sound", "badge", "custom", "debug", "type": remote|local,
//                               "state": active|inactive}
//   screenshot FILE             dump FILE (".json": JSON, else text; "-": the output)
//   print "TEXT"
// After every action the driver lets settleMs pass, so deferred work, short delays and fades end.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Engine.h"
#include "Automation.h"
#include "automation/ScriptLine.h"

namespace tessel {

struct StepResult {
    bool ok = true;
    std::string message;  // why it failed
    static StepResult pass() { return {}; }
    static StepResult fail(std::string why) { return {false, std::move(why)}; }
};

class Driver;
using CommandHandler = std::function<StepResult(Driver&, const ScriptLine&)>;

// How an expected text is looked for on screen.
enum class TextMatch { Whole, Part };

class Driver {
public:
    // The longest a script may wait at once, in ms of app time: beyond it a number is a typo.
    static constexpr double kMaxWaitMs = 600000;

    // pump moves time on by ms while the engine runs (virtual: Runtime::advance).
    Driver(Engine& engine, Automation& automation, std::function<void(double ms)> pump);

    // Adds (or replaces) a command; the app adds its own, e.g. `login "USER" "PASS"`.
    void addCommand(const std::string& name, CommandHandler handler);
    bool hasCommand(const std::string& name) const { return commands_.count(name) > 0; }

    // Runs every line; false at the first failure (reported on the output).
    bool runScript(std::istream& in, const std::string& sourceName = "script");
    bool runFile(const std::filesystem::path& file);
    // One line: runs it and reports a failure on the output.
    bool run(const std::string& line);
    // One line without reporting (for commands made of other commands).
    StepResult execute(const std::string& line);
    StepResult execute(const ScriptLine& line);

    // Where print lines and failure reports go (standard output unless set).
    void setOutput(std::ostream& out) { out_ = &out; }
    std::ostream& output() { return *out_; }
    // Relative screenshot and dump files are written under this folder (default: current).
    void setOutputDir(std::filesystem::path dir) { outputDir_ = std::move(dir); }
    std::filesystem::path outputPath(const std::string& file) const;
    void setSettleMs(double ms) { settleMs_ = ms; }
    void setDefaultTimeoutMs(double ms) { timeoutMs_ = ms; }
    // The last failure's full report (line, command, screen), empty after a success.
    const std::string& lastFailure() const { return lastFailure_; }

    // ---- Building blocks for commands ----
    Engine& engine() { return engine_; }
    Automation& automation() { return automation_; }
    void pump(double ms) { pump_(ms); }
    void settle() { pump_(settleMs_); }
    // Pumps frame by frame until done() holds or timeoutMs have passed on the clock.
    bool waitUntil(const std::function<bool()>& done, double timeoutMs);
    StepResult tapText(const std::string& text);
    StepResult tapId(const std::string& id);
    StepResult tapAt(double x, double y);
    // True when a visible text, the open alert's title, message or a button, or a visible field's
    // text or placeholder is `text` (Whole, surrounding blanks aside) or holds it (Part).
    bool onScreen(const std::string& text, TextMatch match = TextMatch::Whole) const;
    std::vector<std::string> visibleTexts() const;
    // What the screen shows, for failure reports.
    std::string describeScreen() const;
    nlohmann::json dump() const;
    std::string dumpText() const;

private:
    void addBuiltins();
    StepResult tapObject(DisplayObject& target, const std::string& what);
    std::string sceneName() const;

    Engine& engine_;
    Automation& automation_;
    std::function<void(double)> pump_;
    std::map<std::string, CommandHandler> commands_;
    std::ostream* out_;
    std::filesystem::path outputDir_;
    double settleMs_ = 200;
    double timeoutMs_ = 5000;
    std::string lastFailure_;
    std::string source_ = "script";
};

}  // namespace tessel
