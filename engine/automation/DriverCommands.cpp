// The driver's built-in commands.
#include <fstream>

#include "automation/Driver.h"

namespace tessel {

namespace {

StepResult usage(const ScriptLine& line, std::size_t min, std::size_t max, const char* form) {
    if (line.args.size() < min || line.args.size() > max) return StepResult::fail(std::string("usage: ") + form);
    return StepResult::pass();
}

bool number(const std::string& s, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(s, &used);
        return used == s.size();
    } catch (const std::exception&) {
        return false;
    }
}

StepResult notNumber(const std::string& s) { return StepResult::fail("\"" + s + "\" is not a number"); }

#define WANT(min, max, form) \
    if (auto u = usage(line, min, max, form); !u.ok) return u

#define NUMBER(var, arg) \
    double var = 0;      \
    if (!number(arg, var)) return notNumber(arg)

bool writeText(const std::filesystem::path& p, const std::string& text) {
    std::error_code ec;
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream out(p);
    out << text;
    return static_cast<bool>(out);
}

StepResult pushCommand(Driver& d, const ScriptLine& line) {
    auto j = nlohmann::json::parse(line.rest, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return StepResult::fail("push needs a JSON record, e.g. push {\"alert\":\"Hi\"}");
    NotificationEvent e;
    std::string type = j.value("type", "remote");
    if (type == "local") {
        e.type = NotificationEvent::Type::Local;
    } else if (type == "registration") {
        e.type = NotificationEvent::Type::RemoteRegistration;
    } else if (type != "remote") {
        return StepResult::fail("push type must be remote, local or registration");
    }
    if (j.contains("alert") && j["alert"].is_string()) e.alert = j["alert"].get<std::string>();
    if (j.contains("sound") && j["sound"].is_string()) e.sound = j["sound"].get<std::string>();
    if (j.contains("token") && j["token"].is_string()) e.token = j["token"].get<std::string>();
    if (j.contains("badge") && j["badge"].is_number()) e.badge = j["badge"].get<int>();
    if (j.contains("custom")) {
        if (!j["custom"].is_object()) return StepResult::fail("push \"custom\" must be a record");
        e.custom = j["custom"];
    }
    e.debug = j.value("debug", false);
    e.applicationState =
        j.value("state", "active") == "inactive" ? NotificationEvent::State::Inactive : NotificationEvent::State::Active;
    d.automation().deliverPush(e);
    d.settle();
    return StepResult::pass();
}

}  // namespace

void Driver::addBuiltins() {
    addCommand("tap", [](Driver& d, const ScriptLine& line) {
        WANT(1, 1, "tap \"TEXT\" | tap id=ID");
        const std::string& a = line.args[0];
        return a.starts_with("id=") ? d.tapId(a.substr(3)) : d.tapText(a);
    });
    addCommand("tap-at", [](Driver& d, const ScriptLine& line) {
        WANT(2, 2, "tap-at X Y");
        NUMBER(x, line.args[0]);
        NUMBER(y, line.args[1]);
        return d.tapAt(x, y);
    });
    addCommand("drag", [](Driver& d, const ScriptLine& line) {
        WANT(4, 5, "drag X1 Y1 X2 Y2 [MS]");
        NUMBER(x1, line.args[0]);
        NUMBER(y1, line.args[1]);
        NUMBER(x2, line.args[2]);
        NUMBER(y2, line.args[3]);
        double ms = 300;
        if (line.args.size() == 5 && !number(line.args[4], ms)) return notNumber(line.args[4]);
        Stage& stage = d.engine().stage();
        int steps = std::max(1, static_cast<int>(ms / Runtime::kFrameMs));
        stage.touchContent(0, TouchPhase::Began, x1, y1);
        for (int i = 1; i <= steps; ++i) {
            d.pump(ms / steps);
            double t = static_cast<double>(i) / steps;
            stage.touchContent(0, TouchPhase::Moved, x1 + (x2 - x1) * t, y1 + (y2 - y1) * t);
        }
        stage.touchContent(0, TouchPhase::Ended, x2, y2);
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
        if (a->message.find(line.args[0]) == std::string::npos && a->title.find(line.args[0]) == std::string::npos)
            return StepResult::fail("the open alert does not say \"" + line.args[0] + "\"");
        return StepResult::pass();
    });
    addCommand("expect-no-alert", [](Driver& d, const ScriptLine& line) {
        WANT(0, 0, "expect-no-alert");
        if (d.automation().openAlert()) return StepResult::fail("an alert is open");
        return StepResult::pass();
    });
    addCommand("expect", [](Driver& d, const ScriptLine& line) {
        WANT(1, 1, "expect \"TEXT\"");
        if (!d.onScreen(line.args[0])) return StepResult::fail("\"" + line.args[0] + "\" is not on screen");
        return StepResult::pass();
    });
    addCommand("expect-no", [](Driver& d, const ScriptLine& line) {
        WANT(1, 1, "expect-no \"TEXT\"");
        if (d.onScreen(line.args[0])) return StepResult::fail("\"" + line.args[0] + "\" is on screen");
        return StepResult::pass();
    });
    addCommand("expect-scene", [](Driver& d, const ScriptLine& line) {
        WANT(1, 1, "expect-scene NAME");
        auto& scenes = d.engine().scenes();
        Scene* overlay = scenes.overlay();
        if (scenes.currentSceneName() != line.args[0] && !(overlay && overlay->name() == line.args[0]))
            return StepResult::fail("the scene is \"" + scenes.currentSceneName() + "\"");
        return StepResult::pass();
    });
    addCommand("expect-field", [](Driver& d, const ScriptLine& line) {
        WANT(2, 2, "expect-field ID \"TEXT\"");
        for (auto& f : d.automation().fields())
            if (f.id == line.args[0] && f.visible) {
                if (f.text == line.args[1]) return StepResult::pass();
                return StepResult::fail("the field holds " + nlohmann::json(f.text).dump());
            }
        return StepResult::fail("no visible text field \"" + line.args[0] + "\"");
    });
    addCommand("expect-opened", [](Driver& d, const ScriptLine& line) {
        WANT(1, 1, "expect-opened \"URL-PART\"");
        for (auto& u : d.automation().openedUrls())
            if (u.find(line.args[0]) != std::string::npos) return StepResult::pass();
        return StepResult::fail("no opened address contains \"" + line.args[0] + "\"");
    });
    addCommand("wait", [](Driver& d, const ScriptLine& line) {
        WANT(1, 1, "wait MS");
        NUMBER(ms, line.args[0]);
        if (ms < 0) return StepResult::fail("wait needs a time of 0 or more");
        d.pump(ms);
        return StepResult::pass();
    });
    addCommand("wait-for", [this](Driver& d, const ScriptLine& line) {
        WANT(1, 2, "wait-for \"TEXT\" [MS]");
        double ms = timeoutMs_;
        if (line.args.size() == 2 && !number(line.args[1], ms)) return notNumber(line.args[1]);
        const std::string& text = line.args[0];
        if (!d.waitUntil([&] { return d.onScreen(text); }, ms))
            return StepResult::fail("\"" + text + "\" did not appear within " + std::to_string(static_cast<long>(ms)) + " ms");
        return StepResult::pass();
    });
    addCommand("wait-scene", [this](Driver& d, const ScriptLine& line) {
        WANT(1, 2, "wait-scene NAME [MS]");
        double ms = timeoutMs_;
        if (line.args.size() == 2 && !number(line.args[1], ms)) return notNumber(line.args[1]);
        auto& scenes = d.engine().scenes();
        const std::string& name = line.args[0];
        auto entered = [&] {
            Scene* o = scenes.overlay();
            return !scenes.isTransitioning() && (scenes.currentSceneName() == name || (o && o->name() == name));
        };
        if (!d.waitUntil(entered, ms))
            return StepResult::fail("still on \"" + scenes.currentSceneName() + "\" after " +
                                    std::to_string(static_cast<long>(ms)) + " ms");
        return StepResult::pass();
    });
    addCommand("key", [](Driver& d, const ScriptLine& line) {
        WANT(1, 2, "key NAME [down|up]");
        std::string phase = line.args.size() == 2 ? line.args[1] : "";
        if (!phase.empty() && phase != "down" && phase != "up") return StepResult::fail("key phase must be down or up");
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
        auto path = d.outputPath(line.args[0]);
        if (!d.automation().screenshot(path.string())) return StepResult::fail("could not write " + path.string());
        return StepResult::pass();
    });
    addCommand("dump", [](Driver& d, const ScriptLine& line) {
        WANT(1, 1, "dump FILE");
        const std::string& file = line.args[0];
        bool json = file.ends_with(".json");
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
        d.output() << (line.args.empty() ? std::string() : line.args[0]);
        for (std::size_t i = 1; i < line.args.size(); ++i) d.output() << ' ' << line.args[i];
        d.output() << '\n';
        return StepResult::pass();
    });
}

}  // namespace tessel
