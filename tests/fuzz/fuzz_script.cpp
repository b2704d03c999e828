// The driver's script reader: any line is read into a command and arguments, quoting an argument
// reads back the same text, and the commands that only look or act on screen (no files, no
// long waits) run without crashing and fail with a reason.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "automation/ScriptLine.h"
#include "display/Text.h"
#include "support/HeadlessHarness.h"

using namespace tessel;

namespace {

struct Screen {
    Screen() : harness({.resourceDir = WICKORA_SOURCE_DIR, .headless = {.echoLog = false}}) {
        harness.driver().setOutput(sink);
        harness.driver().setSettleMs(0);
        harness.driver().setDefaultTimeoutMs(32);
        auto& t = harness.engine().stage().root().add<Text>(harness.engine().textMeasurer(), "2005", TextStyle{});
        t.setPosition(160, 100);
    }
    headless::HeadlessHarness harness;
    std::ostringstream sink;
};

// Screenshots and dumps write files the input would name; waits and drags only take time.
const std::set<std::string> kSafeCommands = {"tap",         "tap-at",       "type",  "return",         "alert",
                                             "alert-cancel", "expect-alert", "expect", "expect-part",   "expect-no",
                                             "expect-no-part", "expect-scene", "expect-field", "key", "push",
                                             "print",        "expect-no-alert", "app"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Screen* screen = new Screen();
    const std::string text(reinterpret_cast<const char*>(data), size);
    ParsedLine parsed = parseScriptLine(text, 1);
    if (!parsed.line) return 0;
    for (const auto& arg : parsed.line->args) {
        ParsedLine back = parseScriptLine("x " + quoteArg(arg));
        if (!back.line || !back.error.empty() || back.line->args.size() != 1 || back.line->args[0] != arg) std::abort();
    }
    if (parsed.line->command == "app" && !parsed.line->args.empty() && parsed.line->args[0] == "exit") return 0;
    if (!kSafeCommands.count(parsed.line->command)) return 0;
    StepResult r = screen->harness.driver().execute(*parsed.line);
    if (!r.ok && r.message.empty()) std::abort();  // a failure always says why
    screen->sink.str({});
    // Leave no alert or pushed state behind for the next input.
    while (screen->harness.platform().cancelOpenAlert()) {
    }
    return 0;
}
