/*
 * Registers the script commands that steer or inspect the headless platform. Some set up an answer
 * in advance, such as the next purchase state or the picker's file, and must run before the app
 * asks for it. The expect- commands search the platform's records and fail with a message naming
 * what was not found. Each command checks its arguments first where it takes any, and reports
 * through a StepResult.
 */
#include "platform/headless/HeadlessCommands.h"

namespace tessel::headless {

namespace {

// Checks only the number of arguments; what the argument says is left to each command.
StepResult oneArg(const ScriptLine& line, const char* form) {
    return line.args.size() == 1 ? StepResult::pass() : StepResult::fail(std::string("usage: ") + form);
}

}  // namespace

void addHeadlessCommands(Driver& driver, HeadlessPlatform& platform) {
    // The commands capture this pointer by value, so the platform must outlive every use of the
    // driver's commands.
    HeadlessPlatform* p = &platform;
    driver.addCommand("store-next", [p](Driver&, const ScriptLine& line) {
        if (auto u = oneArg(line, "store-next purchased|failed|cancelled|restored|refunded"); !u.ok) return u;
        using S = StoreTransaction::State;
        const std::map<std::string, S> states = {{"purchased", S::Purchased}, {"failed", S::Failed},
                                                 {"cancelled", S::Cancelled}, {"restored", S::Restored},
                                                 {"refunded", S::Refunded}};
        auto it = states.find(line.args[0]);
        // States are matched exactly, case included, so a misspelt one fails the step and leaves
        // the earlier setting as it was.
        if (it == states.end()) return StepResult::fail("unknown purchase state \"" + line.args[0] + "\"");
        p->setNextPurchaseState(it->second);
        return StepResult::pass();
    });
    // Both picture commands share one body and differ only in name and source.
    for (const auto& picker : {std::pair{"pick-picture", PictureSource::PhotoLibrary},
                               std::pair{"camera-picture", PictureSource::Camera}}) {
        // Copied out of the loop variable because the command runs long after the loop has ended.
        const std::string command = picker.first;
        const PictureSource source = picker.second;
        driver.addCommand(command, [p, source, command](Driver& d, const ScriptLine& line) {
            if (auto u = oneArg(line, (command + " FILE|none").c_str()); !u.ok) return u;
            // The word none is taken before any path handling, so a file of that name has to be
            // written as ./none.
            if (line.args[0] == "none") {
                p->setPickerAnswer(source, std::nullopt);
                return StepResult::pass();
            }
            std::filesystem::path file = line.args[0];
            // With a resource folder of /app/res, cat.png becomes /app/res/cat.png; an absolute
            // path is used as given.
            if (file.is_relative()) file = d.engine().directories().resource / file;
            // Checked now, so a wrong name fails at this line of the script and not later, when
            // the app opens the picker.
            if (!std::filesystem::is_regular_file(file)) return StepResult::fail("no picture file " + file.string());
            p->setPickerAnswer(source, file);
            return StepResult::pass();
        });
    }
    driver.addCommand("online", [p](Driver&, const ScriptLine& line) {
        if (auto u = oneArg(line, "online yes|no"); !u.ok) return u;
        // Anything but the two words is refused; otherwise a typo would fall through to the
        // comparison below and count as no.
        if (line.args[0] != "yes" && line.args[0] != "no") return StepResult::fail("usage: online yes|no");
        p->setOnline(line.args[0] == "yes");
        return StepResult::pass();
    });
    driver.addCommand("facebook-person", [p](Driver&, const ScriptLine& line) {
        if (auto u = oneArg(line, "facebook-person \"NAME\""); !u.ok) return u;
        p->setFacebookLogin("", line.args[0]);
        return StepResult::pass();
    });
    driver.addCommand("facebook-token", [p](Driver&, const ScriptLine& line) {
        if (auto u = oneArg(line, "facebook-token TOKEN"); !u.ok) return u;
        p->setFacebookLogin(line.args[0]);
        return StepResult::pass();
    });
    driver.addCommand("facebook-cancel", [p](Driver&, const ScriptLine&) {
        p->setFacebookLogin("", "");
        return StepResult::pass();
    });
    driver.addCommand("expect-sound", [p](Driver&, const ScriptLine& line) {
        if (auto u = oneArg(line, "expect-sound FILE-PART"); !u.ok) return u;
        // A part of the file name is enough: ding matches sounds/ding.wav. Case matters.
        for (auto& s : p->soundsPlayed())
            if (s.file.find(line.args[0]) != std::string::npos) return StepResult::pass();
        return StepResult::fail("no sound like \"" + line.args[0] + "\" was played");
    });
    driver.addCommand("expect-analytics", [p](Driver&, const ScriptLine& line) {
        if (auto u = oneArg(line, "expect-analytics NAME"); !u.ok) return u;
        // The whole name must match here, unlike the sound and notification checks: open does not
        // match open_shop.
        for (auto& e : p->analyticsEvents())
            if (e.first == line.args[0]) return StepResult::pass();
        return StepResult::fail("no analytics event \"" + line.args[0] + "\" was logged");
    });
    driver.addCommand("expect-local", [p](Driver&, const ScriptLine& line) {
        if (auto u = oneArg(line, "expect-local \"TEXT\""); !u.ok) return u;
        // Looks only at the alert text of notifications the platform still lists as scheduled.
        for (auto& n : p->scheduledLocal())
            if (n.alert.find(line.args[0]) != std::string::npos) return StepResult::pass();
        return StepResult::fail("no local notification saying \"" + line.args[0] + "\" is scheduled");
    });
    driver.addCommand("expect-no-local", [p](Driver&, const ScriptLine&) {
        auto pending = p->scheduledLocal();
        if (pending.empty()) return StepResult::pass();
        return StepResult::fail(std::to_string(pending.size()) + " local notification(s) scheduled");
    });
    driver.addCommand("expect-web", [p](Driver&, const ScriptLine& line) {
        if (auto u = oneArg(line, "expect-web \"URL-PART\""); !u.ok) return u;
        // One matching view is enough, whichever it is, while web-navigate acts on the last in the
        // list alone.
        for (auto* v : p->webViews())
            if (v->currentUrl().find(line.args[0]) != std::string::npos) return StepResult::pass();
        return StepResult::fail("no web view shows an address like \"" + line.args[0] + "\"");
    });
    driver.addCommand("expect-share", [p](Driver&, const ScriptLine& line) {
        // Takes two arguments, so it cannot use oneArg().
        if (line.args.size() != 2) return StepResult::fail("usage: expect-share SERVICE \"TEXT-PART\"");
        // The service must match exactly and the message only in part, and both in the same share.
        for (const auto& s : p->shares())
            if (s.service == line.args[0] && s.message.find(line.args[1]) != std::string::npos) return StepResult::pass();
        return StepResult::fail("no " + line.args[0] + " share saying \"" + line.args[1] + "\" was shown");
    });
    driver.addCommand("web-navigate", [p](Driver& d, const ScriptLine& line) {
        if (auto u = oneArg(line, "web-navigate URL"); !u.ok) return u;
        auto views = p->webViews();
        if (views.empty()) return StepResult::fail("no web view is open");
        // New views are added at the end of the list, so the last is the newest. The result is not
        // looked at: the step passes even when the listener vetoes the address.
        views.back()->navigate(line.args[0]);
        d.settle();
        return StepResult::pass();
    });
}

}  // namespace tessel::headless
