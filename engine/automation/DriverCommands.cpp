// The driver's built-in commands.
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "automation/Driver.h"
#include "core/JsonRead.h"

namespace tessel {

namespace {

// Both bounds are inclusive. The form is quoted in the failure message, so it should show the
// syntax that the bounds allow.
StepResult usage(const ScriptLine& line, std::size_t min, std::size_t max, const char* form) {
    if (line.args.size() < min || line.args.size() > max) return StepResult::fail(std::string("usage: ") + form);
    return StepResult::pass();
}

// What a script may ask for: a screen point well off any screen, and ten minutes of app time
// at once. Beyond these a number is a typing error, and would overflow the frame counts.
constexpr double kMaxCoordinate = 100000;

// Both ends belong to the range, and the description is placed in the message when a number falls
// outside it.
struct Range {
    double min, max;
    const char* what;
};
// Also used for the finger distances of a pinch, not just for points.
constexpr Range kPoint{-kMaxCoordinate, kMaxCoordinate, "a position"};
constexpr Range kDuration{0, Driver::kMaxWaitMs, "a time in ms"};

// A finite number inside the range; otherwise the message says what was wanted.
StepResult number(const std::string& s, const Range& range, double& out) {
    std::size_t used = 0;
    bool read = false;
    try {
        // stod stops at the first character it cannot use and reports how many it read. "12px"
        // gives 12 with 2 of 4 characters used, so it is refused instead of passing as 12.
        out = std::stod(s, &used);
        read = used == s.size();
    } catch (const std::exception&) {
        // out of double's range, or no number at all: both are refused below
    }
    if (!read) return StepResult::fail("\"" + s + "\" is not a number");
    // The finite test is needed because stod accepts "nan", and comparisons with NaN are false, so
    // the range test alone would let it through.
    if (!std::isfinite(out) || out < range.min || out > range.max) {
        std::ostringstream why;
        why << "\"" << s << "\" is out of range for " << range.what << " (" << range.min << " to " << range.max << ")";
        return StepResult::fail(why.str());
    }
    return StepResult::pass();
}

// The optional time argument at index, kept as given when absent.
StepResult optionalDuration(const ScriptLine& line, std::size_t index, double& ms) {
    // The caller must put its default into ms before calling, since an absent argument leaves it
    // untouched.
    return line.args.size() > index ? number(line.args[index], kDuration, ms) : StepResult::pass();
}

// Moves fingers over ms of app time, a frame at a time: `at(t)` places them for t up to 1.
void glide(Driver& d, double ms, const std::function<void(double t)>& at) {
    // At least one step, so a time of 0 still places the fingers at their end point. Otherwise the
    // time is split evenly over whole steps: two and a half frames' worth gives 2 steps of 1.25
    // frames, and the total stays ms.
    const int steps = std::max(1, static_cast<int>(ms / Runtime::kFrameMs));
    for (int i = 1; i <= steps; ++i) {
        // Time passes before the fingers move, so the first move comes after the touch began and
        // the last one, at t = 1, lands when all of ms has gone by.
        d.pump(ms / steps);
        at(static_cast<double>(i) / steps);
    }
}

// Leaves the enclosing handler with the usage failure. It expects a ScriptLine named line in
// scope, and u lives only inside the if, so it clashes with nothing in the handler.
#define WANT(min, max, form) \
    if (auto u = usage(line, min, max, form); !u.ok) return u

// Declares var in the handler's own scope and returns early when the argument is refused. It
// expands to two statements, so it must stand on its own and not as the body of an if without
// braces.
#define NUMBER(var, arg, range) \
    double var = 0;             \
    if (auto n = number(arg, range, var); !n.ok) return n

// Replaces an existing file. A folder that cannot be made is not reported by itself; opening the
// file then fails, which leaves the stream in a failed state and gives false.
bool writeText(const std::filesystem::path& p, const std::string& text) {
    std::error_code ec;
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(p);
    out << text;
    return static_cast<bool>(out);
}

// Keeps the later cast to int within range. The refusal message for a badge spells this number
// out, so change both together.
constexpr double kMaxBadge = 1000000;

// A text field of the push record: absent gives the fallback; any other type is refused.
std::optional<std::string> textOf(const nlohmann::json& j, const char* key, std::string fallback) {
    // There are three outcomes: an absent key gives the fallback, a text gives itself, and
    // anything else, JSON null included, gives an empty optional that the caller must turn into a
    // refusal.
    if (!j.contains(key)) return fallback;
    if (!j.at(key).is_string()) return std::nullopt;
    return j.at(key).get<std::string>();
}

StepResult wrongType(const char* key, const char* wanted) {
    return StepResult::fail(std::string("push \"") + key + "\" must be " + wanted);
}

// Builds one notification from the record and delivers it after every field has been checked, so a
// refused record reaches the app not even in part.
StepResult pushCommand(Driver& d, const ScriptLine& line) {
    // Reads the raw rest of the line because the quotes and blanks of JSON would not survive being
    // split into arguments.
    auto read = readJson(line.rest);
    if (!read || !read->is_object()) return StepResult::fail("push needs a JSON record, e.g. push {\"alert\":\"Hi\"}");
    const nlohmann::json& j = *read;
    NotificationEvent e;
    auto type = textOf(j, "type", "remote");
    if (type == "local") {
        e.type = NotificationEvent::Type::Local;
    } else if (type == "registration") {
        e.type = NotificationEvent::Type::RemoteRegistration;
    } else if (type != "remote") {
        // An empty optional compares unequal to every text, so a "type" that is not a text ends
        // here too, along with unknown names.
        return wrongType("type", "remote, local or registration");
    }
    auto alert = textOf(j, "alert", ""), sound = textOf(j, "sound", ""), token = textOf(j, "token", "");
    if (!alert) return wrongType("alert", "a text");
    if (!sound) return wrongType("sound", "a text");
    if (!token) return wrongType("token", "a text");
    e.alert = *alert;
    e.sound = *sound;
    e.token = *token;
    if (j.contains("badge")) {
        const auto& b = j.at("badge");
        // Something that is not a number becomes -1, which the range test below refuses with the
        // same message as a negative badge.
        const double n = b.is_number() ? b.get<double>() : -1;
        // 3.0 equals its floor and passes as 3, while 2.5 has the floor 2 and is refused.
        if (!(n >= 0 && n <= kMaxBadge && n == std::floor(n))) return wrongType("badge", "a whole number from 0 to 1000000");
        e.badge = static_cast<int>(n);
    }
    if (j.contains("custom")) {
        if (!j.at("custom").is_object()) return wrongType("custom", "a record");
        e.custom = j.at("custom");
    }
    if (j.contains("debug")) {
        if (!j.at("debug").is_boolean()) return wrongType("debug", "true or false");
        e.debug = j.at("debug").get<bool>();
    }
    auto state = textOf(j, "state", "active");
    // This also catches a "state" that is not a text, since the empty optional differs from both
    // names.
    if (state != "active" && state != "inactive") return wrongType("state", "active or inactive");
    e.applicationState = state == "inactive" ? NotificationEvent::State::Inactive : NotificationEvent::State::Active;
    d.automation().deliverPush(e);
    // Gives the app's listeners time to react before the next script line looks at the screen.
    d.settle();
    return StepResult::pass();
}

}  // namespace

// Registers the handlers, which share one pattern: check the argument count, read the numbers,
// act, then settle if the action can change the screen. Checks and waits return without settling.
// A handler reports a problem by returning a failure, and execute() turns an exception into one.
void Driver::addBuiltins() {
    addCommand("tap", [](Driver& d, const ScriptLine& line) {
        WANT(1, 1, "tap \"TEXT\" | tap id=ID");
        const std::string& a = line.args[0];
        // "id=ok" looks for the id or name "ok". A visible text that itself begins with "id="
        // cannot be reached this way and needs tap-at.
        return a.starts_with("id=") ? d.tapId(a.substr(3)) : d.tapText(a);
    });
    addCommand("tap-at", [](Driver& d, const ScriptLine& line) {
        WANT(2, 2, "tap-at X Y");
        NUMBER(x, line.args[0], kPoint);
        NUMBER(y, line.args[1], kPoint);
        return d.tapAt(x, y);
    });
    addCommand("drag", [](Driver& d, const ScriptLine& line) {
        WANT(4, 5, "drag X1 Y1 X2 Y2 [MS]");
        NUMBER(x1, line.args[0], kPoint);
        NUMBER(y1, line.args[1], kPoint);
        NUMBER(x2, line.args[2], kPoint);
        NUMBER(y2, line.args[3], kPoint);
        double ms = 300;
        // Arguments are all read before the first touch is sent, so a refused time never leaves a
        // finger down on the stage.
        if (auto n = optionalDuration(line, 4, ms); !n.ok) return n;
        Stage& stage = d.engine().stage();
        stage.touchContent(0, TouchPhase::Began, x1, y1);
        // From x 100 to x 200, t = 0.5 places the finger at 150. The same touch id, 0, must be
        // used from Began to Ended for the stage to see one finger.
        glide(d, ms, [&](double t) { stage.touchContent(0, TouchPhase::Moved, x1 + (x2 - x1) * t, y1 + (y2 - y1) * t); });
        stage.touchContent(0, TouchPhase::Ended, x2, y2);
        d.settle();
        return StepResult::pass();
    });
    addCommand("pinch", [](Driver& d, const ScriptLine& line) {
        WANT(4, 5, "pinch X Y FROM TO [MS]");
        NUMBER(x, line.args[0], kPoint);
        NUMBER(y, line.args[1], kPoint);
        // Distances may be negative as well: the fingers then start on swapped sides of the
        // centre.
        NUMBER(from, line.args[2], kPoint);
        NUMBER(to, line.args[3], kPoint);
        double ms = 300;
        if (auto n = optionalDuration(line, 4, ms); !n.ok) return n;
        // Two fingers level with each other, FROM apart and then TO apart, around (X, Y).
        Stage& stage = d.engine().stage();
        // Both fingers are down before either moves, so the app sees a two-finger gesture from the
        // start and not a drag.
        stage.touchContent(0, TouchPhase::Began, x - from / 2, y);
        stage.touchContent(1, TouchPhase::Began, x + from / 2, y);
        glide(d, ms, [&](double t) {
            // Each finger sits half the distance from the centre. Going from 100 to 200, t = 0.5
            // gives half = 75, so the fingers are 150 apart.
            const double half = (from + (to - from) * t) / 2;
            stage.touchContent(0, TouchPhase::Moved, x - half, y);
            stage.touchContent(1, TouchPhase::Moved, x + half, y);
        });
        // The fingers lift where the last move at t = 1 left them, so lifting adds no movement of
        // its own.
        stage.touchContent(1, TouchPhase::Ended, x + to / 2, y);
        stage.touchContent(0, TouchPhase::Ended, x - to / 2, y);
        d.settle();
        return StepResult::pass();
    });
    addCommand("type", [](Driver& d, const ScriptLine& line) {
        WANT(2, 2, "type ID \"TEXT\"");
        if (!d.automation().typeInto(line.args[0], line.args[1]))
            return StepResult::fail("no visible text field \"" + line.args[0] + "\"");
        d.settle();
        return StepResult::pass();
    });
    addCommand("return", [](Driver& d, const ScriptLine& line) {
        WANT(1, 1, "return ID");
        if (!d.automation().submitField(line.args[0]))
            return StepResult::fail("no visible text field \"" + line.args[0] + "\"");
        d.settle();
        return StepResult::pass();
    });
    addCommand("alert", [](Driver& d, const ScriptLine& line) {
        WANT(1, 1, "alert \"BUTTON\"");
        // Asked first so that a missing alert and a wrong button name give different messages.
        auto a = d.automation().openAlert();
        if (!a) return StepResult::fail("no alert is open");
        if (!d.automation().pressAlertButton(line.args[0]))
            return StepResult::fail("the alert has no button \"" + line.args[0] + "\"");
        d.settle();
        return StepResult::pass();
    });
    addCommand("alert-cancel", [](Driver& d, const ScriptLine& line) {
        WANT(0, 0, "alert-cancel");
        if (!d.automation().cancelAlert()) return StepResult::fail("no alert is open");
        d.settle();
        return StepResult::pass();
    });
    addCommand("expect-alert", [](Driver& d, const ScriptLine& line) {
        WANT(1, 1, "expect-alert \"TEXT\"");
        auto a = d.automation().openAlert();
        if (!a) return StepResult::fail("no alert is open");
        // A part of the title or the message is enough. Button labels are not searched; expect
        // finds those.
        if (a->message.find(line.args[0]) == std::string::npos && a->title.find(line.args[0]) == std::string::npos)
            return StepResult::fail("the open alert does not say \"" + line.args[0] + "\"");
        return StepResult::pass();
    });
    addCommand("expect-no-alert", [](Driver& d, const ScriptLine& line) {
        WANT(0, 0, "expect-no-alert");
        if (d.automation().openAlert()) return StepResult::fail("an alert is open");
        return StepResult::pass();
    });
    // Registers expect, expect-no and wait-for twice, plain and with "-part". The lambdas copy the
    // match, suffix and wording because these loop variables are gone by the time a command runs.
    for (TextMatch match : {TextMatch::Whole, TextMatch::Part}) {
        const std::string suffix = match == TextMatch::Part ? "-part" : "";
        const std::string what = match == TextMatch::Part ? "a text holding " : "";
        addCommand("expect" + suffix, [match, suffix, what](Driver& d, const ScriptLine& line) {
            // The temporary string lives until usage() has returned, and usage() copies the form
            // into its message, so the pointer does not dangle.
            WANT(1, 1, ("expect" + suffix + " \"TEXT\"").c_str());
            if (!d.onScreen(line.args[0], match)) return StepResult::fail(what + "\"" + line.args[0] + "\" is not on screen");
            return StepResult::pass();
        });
        addCommand("expect-no" + suffix, [match, suffix, what](Driver& d, const ScriptLine& line) {
            WANT(1, 1, ("expect-no" + suffix + " \"TEXT\"").c_str());
            if (d.onScreen(line.args[0], match)) return StepResult::fail(what + "\"" + line.args[0] + "\" is on screen");
            return StepResult::pass();
        });
        // The default timeout is read when the command runs, so a later setDefaultTimeoutMs()
        // takes effect. The handler keeps this driver's address, so the driver must stay in place
        // while its commands are used.
        addCommand("wait-for" + suffix, [this, match, suffix, what](Driver& d, const ScriptLine& line) {
            WANT(1, 2, ("wait-for" + suffix + " \"TEXT\" [MS]").c_str());
            double ms = timeoutMs_;
            if (line.args.size() == 2) {
                if (auto n = number(line.args[1], kDuration, ms); !n.ok) return n;
            }
            const std::string& text = line.args[0];
            if (!d.waitUntil([&] { return d.onScreen(text, match); }, ms))
                return StepResult::fail(what + "\"" + text + "\" did not appear within " +
                                        std::to_string(static_cast<long>(ms)) + " ms");
            return StepResult::pass();
        });
    }
    addCommand("expect-scene", [](Driver& d, const ScriptLine& line) {
        WANT(1, 1, "expect-scene NAME");
        auto& scenes = d.engine().scenes();
        Scene* overlay = scenes.overlay();
        // Either the current scene or the overlay above it may carry the name; the failure message
        // names just the current scene.
        if (scenes.currentSceneName() != line.args[0] && !(overlay && overlay->name() == line.args[0]))
            return StepResult::fail("the scene is \"" + scenes.currentSceneName() + "\"");
        return StepResult::pass();
    });
    addCommand("expect-field", [](Driver& d, const ScriptLine& line) {
        WANT(2, 2, "expect-field ID \"TEXT\"");
        for (auto& f : d.automation().fields())
            if (f.id == line.args[0] && f.visible) {
                // The first visible field with this id decides. The comparison is exact, so
                // surrounding blanks count here, unlike with expect.
                if (f.text == line.args[1]) return StepResult::pass();
                return StepResult::fail("the field holds " + nlohmann::json(f.text).dump());
            }
        return StepResult::fail("no visible text field \"" + line.args[0] + "\"");
    });
    addCommand("expect-opened", [](Driver& d, const ScriptLine& line) {
        WANT(1, 1, "expect-opened \"URL-PART\"");
        // Looks through the whole list of opened addresses, so one opened well before this line
        // also satisfies the check.
        for (auto& u : d.automation().openedUrls())
            if (u.find(line.args[0]) != std::string::npos) return StepResult::pass();
        return StepResult::fail("no opened address contains \"" + line.args[0] + "\"");
    });
    addCommand("wait", [](Driver& d, const ScriptLine& line) {
        WANT(1, 1, "wait MS");
        NUMBER(ms, line.args[0], kDuration);
        // Pumps exactly the time asked for, with no settling on top.
        d.pump(ms);
        return StepResult::pass();
    });
    addCommand("wait-scene", [this](Driver& d, const ScriptLine& line) {
        WANT(1, 2, "wait-scene NAME [MS]");
        double ms = timeoutMs_;
        if (line.args.size() == 2) {
            if (auto n = number(line.args[1], kDuration, ms); !n.ok) return n;
        }
        auto& scenes = d.engine().scenes();
        const std::string& name = line.args[0];
        auto entered = [&] {
            Scene* o = scenes.overlay();
            // The name alone is not enough: waiting for the transition to end as well keeps the
            // next tap from landing in the middle of a scene change.
            return !scenes.isTransitioning() && (scenes.currentSceneName() == name || (o && o->name() == name));
        };
        if (!d.waitUntil(entered, ms))
            return StepResult::fail("still on \"" + scenes.currentSceneName() + "\" after " +
                                    std::to_string(static_cast<long>(ms)) + " ms");
        return StepResult::pass();
    });
    addCommand("key", [](Driver& d, const ScriptLine& line) {
        WANT(1, 2, "key NAME [down|up]");
        // An empty phase means a full press: down, then up.
        std::string phase = line.args.size() == 2 ? line.args[1] : "";
        if (!phase.empty() && phase != "down" && phase != "up") return StepResult::fail("key phase must be down or up");
        // As on Android, the back key belongs to an open alert: it closes it (on the key's release)
        // and the app hears nothing.
        if (line.args[0] == "back" && d.automation().openAlert()) {
            // With an alert open, "down" alone does nothing, and the alert closes on "up" or on a
            // full press.
            if (phase.empty() || phase == "up") d.automation().cancelAlert();
            d.settle();
            return StepResult::pass();
        }
        // For a full press both events are sent with no time pumped between them; settling comes
        // once, after the release.
        if (phase.empty() || phase == "down") d.automation().sendKey(KeyEvent{line.args[0], KeyEvent::Phase::Down});
        if (phase.empty() || phase == "up") d.automation().sendKey(KeyEvent{line.args[0], KeyEvent::Phase::Up});
        d.settle();
        return StepResult::pass();
    });
    addCommand("app", [](Driver& d, const ScriptLine& line) {
        WANT(1, 2, "app suspend|resume|open [URL]|exit|start");
        const std::map<std::string, SystemEvent::Type> types = {
            {"start", SystemEvent::Type::ApplicationStart},   {"suspend", SystemEvent::Type::ApplicationSuspend},
            {"resume", SystemEvent::Type::ApplicationResume}, {"open", SystemEvent::Type::ApplicationOpen},
            {"exit", SystemEvent::Type::ApplicationExit}};
        // The name is looked up before an event is built, so an unknown word sends nothing to the
        // app.
        auto it = types.find(line.args[0]);
        if (it == types.end()) return StepResult::fail("app takes suspend, resume, open, exit or start");
        SystemEvent e;
        e.type = it->second;
        if (line.args.size() == 2) e.url = line.args[1];
        d.automation().sendSystemEvent(e);
        d.settle();
        return StepResult::pass();
    });
    addCommand("push", pushCommand);
    addCommand("screenshot", [](Driver& d, const ScriptLine& line) {
        WANT(1, 1, "screenshot FILE");
        // Resolves the path against the output folder and creates missing folders before the
        // picture is written.
        auto path = d.outputPath(line.args[0]);
        if (!d.automation().screenshot(path.string())) return StepResult::fail("could not write " + path.string());
        return StepResult::pass();
    });
    addCommand("dump", [](Driver& d, const ScriptLine& line) {
        WANT(1, 1, "dump FILE");
        const std::string& file = line.args[0];
        bool json = file.ends_with(".json");
        // The content is composed before any file is opened. "-" does not end in ".json", so
        // output to the console takes the text form.
        std::string text = json ? d.dump().dump(2) + "\n" : d.dumpText();
        if (file == "-") {
            d.output() << text;
            return StepResult::pass();
        }
        auto path = d.outputPath(file);
        if (!writeText(path, text)) return StepResult::fail("could not write " + path.string());
        return StepResult::pass();
    });
    addCommand("print", [](Driver& d, const ScriptLine& line) {
        // With no arguments this prints an empty line; otherwise the arguments are joined by
        // single blanks, so "a" and "b" give "a b".
        d.output() << (line.args.empty() ? std::string() : line.args[0]);
        for (std::size_t i = 1; i < line.args.size(); ++i) d.output() << ' ' << line.args[i];
        d.output() << '\n';
        return StepResult::pass();
    });
}

}  // namespace tessel
