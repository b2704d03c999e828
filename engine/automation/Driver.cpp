/*
 * Turns script text into actions on one engine and checks of what it shows. Text from a file, a
 * stream or a single string passes through runScript, which parses a line, looks up its command in
 * a table and runs the handler; the handlers call back into the tap, wait and screen-reading
 * methods here. Time moves only when something calls the pump, so an action that needs time to
 * show its effect must settle or wait before the next check. A failed step becomes a report that
 * is printed and kept as the last failure, and it ends the script.
 */
#include "automation/Driver.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "automation/ScreenReader.h"

namespace tessel {

using headless::ScreenReader;

// The engine and the automation are held by reference and must outlive the driver. The built-ins
// go in here, so a command that the app adds later under the same name replaces the built-in one.
Driver::Driver(Engine& engine, Automation& automation, std::function<void(double ms)> pump)
    : engine_(engine), automation_(automation), pump_(std::move(pump)), out_(&std::cout) {
    addBuiltins();
}

void Driver::addCommand(const std::string& name, CommandHandler handler) { commands_[name] = std::move(handler); }

std::filesystem::path Driver::outputPath(const std::string& file) const {
    std::filesystem::path p(file);
    // With the output folder "out", "shots/a.png" becomes "out/shots/a.png", while an absolute
    // path is left as it is.
    if (!p.is_absolute() && !outputDir_.empty()) p = outputDir_ / p;
    // Screenshots and dumps may name a folder that does not exist yet.
    std::error_code ec;
    // An error here is dropped on purpose: the folder may already exist, and if it truly cannot be
    // made, the write that follows fails and is reported by the command.
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    return p;
}

bool Driver::runFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        lastFailure_ = "cannot read the script " + file.string();
        *out_ << lastFailure_ << '\n';
        return false;
    }
    // The bare file name, without its folders, labels the lines of a failure report.
    return runScript(in, file.filename().string());
}

bool Driver::runScript(std::istream& in, const std::string& sourceName) {
    source_ = sourceName;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        // Checked before every line, so nothing is sent to a window that an earlier step closed.
        if (!automation_.isOpen()) {
            *out_ << source_ << ":" << number << ": the window was closed; the script stops here\n";
            return false;
        }
        ParsedLine parsed = parseScriptLine(text, number);
        // A line that yields no command is skipped but has been counted, so reported numbers match
        // the script.
        if (!parsed.line) continue;
        // A push runs even when the parser reported an error, because its handler reads the raw
        // rest of the line as JSON and does its own checking. Any other command with a parse error
        // is refused before its handler is called.
        StepResult r = parsed.error.empty() || parsed.line->command == "push" ? execute(*parsed.line)
                                                                              : StepResult::fail(parsed.error);
        if (!r.ok) {
            std::ostringstream report;
            // The screen is described at once, before more time is pumped, so the report shows the
            // state in which the step failed.
            report << source_ << ":" << number << ": " << parsed.line->text << "\n  failed: " << r.message << "\n"
                   << describeScreen();
            lastFailure_ = report.str();
            *out_ << lastFailure_;
            return false;
        }
    }
    lastFailure_.clear();
    return true;
}

bool Driver::run(const std::string& line) {
    std::istringstream in(line);
    return runScript(in, "line");
}

StepResult Driver::execute(const std::string& line) {
    ParsedLine parsed = parseScriptLine(line);
    // Nothing to run counts as success, as it does in runScript. Unlike runScript, this path
    // leaves lastFailure() alone, so the outer command decides what is reported.
    if (!parsed.line) return StepResult::pass();
    if (!parsed.error.empty() && parsed.line->command != "push") return StepResult::fail(parsed.error);
    return execute(*parsed.line);
}

StepResult Driver::execute(const ScriptLine& line) {
    auto it = commands_.find(line.command);
    if (it == commands_.end()) return StepResult::fail("unknown command \"" + line.command + "\"");
    // Copy: a command may add or replace commands while it runs.
    CommandHandler handler = it->second;
    try {
        return handler(*this, line);
    } catch (const std::exception& e) {
        // Whatever a command trips over, the report still names the line.
        return StepResult::fail(std::string("the command failed: ") + e.what());
    }
}

bool Driver::waitUntil(const std::function<bool()>& done, double timeoutMs) {
    Runtime& rt = engine_.runtime();
    double start = rt.nowMs();
    // A bound on iterations too, in case the pump does not move the clock.
    long guard = static_cast<long>(timeoutMs / Runtime::kFrameMs) + 16;
    while (!done()) {
        // At the limit the answer is whatever done() says now. With a timeout of 0 the condition
        // is tested without pumping a frame.
        if (rt.nowMs() - start >= timeoutMs || guard-- <= 0 || !automation_.isOpen()) return done();
        pump_(Runtime::kFrameMs);
    }
    return true;
}

// Passes whether or not anything took the tap; a script must check the effect with a later
// command.
StepResult Driver::tapAt(double x, double y) {
    engine_.stage().tapContent(x, y);
    settle();
    return StepResult::pass();
}

StepResult Driver::tapObject(DisplayObject& target, const std::string& what) {
    Bounds b = target.contentBounds();
    double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
    // Tell the script writer when something drawn above takes the tap (a modal cover).
    if (DisplayObject* hit = engine_.stage().hitTest(x, y); hit && hit != &target) {
        bool related = false;
        // A hit on an ancestor or a descendant of the target is normal, such as a label inside a
        // button, so both parent chains are walked before the hit counts as foreign.
        for (DisplayObject* p = &target; p && !related; p = p->parent()) related = p == hit;
        for (DisplayObject* p = hit; p && !related; p = p->parent()) related = p == &target;
        if (!related) {
            auto objects = ScreenReader(engine_.stage()).visible();
            std::size_t targetOrder = 0, hitOrder = 0;
            for (auto& v : objects) {
                if (v.object == &target) targetOrder = v.order;
                if (v.object == hit) hitOrder = v.order;
            }
            // An object missing from the visible list keeps order 0. The note is advice and does
            // not fail the step: the tap still goes to the same point.
            if (hitOrder > targetOrder)
                *out_ << "  note: the tap on " << what << " lands on " << headless::describe(*hit) << " above it\n";
        }
    }
    return tapAt(x, y);
}

StepResult Driver::tapText(const std::string& text) {
    ScreenReader reader(engine_.stage());
    auto objects = reader.visible();
    const auto* v = reader.topmostText(objects, text);
    if (!v) return StepResult::fail("no visible text \"" + text + "\"");
    // The found object supplies just a point to tap; what receives the touch is left to the
    // stage's hit testing.
    return tapObject(*v->object, "\"" + text + "\"");
}

StepResult Driver::tapId(const std::string& id) {
    ScreenReader reader(engine_.stage());
    auto objects = reader.visible();
    const auto* v = reader.topmostWithId(objects, id);
    if (!v) return StepResult::fail("no visible object with id or name \"" + id + "\"");
    return tapObject(*v->object, "id=" + id);
}

std::vector<std::string> Driver::visibleTexts() const { return ScreenReader(engine_.stage()).visibleTexts(); }

namespace {

std::string withoutSurroundingBlanks(const std::string& s) {
    const char* blanks = " \t\r\n";
    auto first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    // For "  Hi " the first kept index is 2 and the last is 3, so the length is 3 - 2 + 1 = 2. A
    // string of blanks alone has returned empty above.
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace

bool Driver::onScreen(const std::string& text, TextMatch match) const {
    const std::string want = withoutSurroundingBlanks(text);
    auto shows = [&](const std::string& candidate) {
        // Part searches for the text exactly as given, so its own blanks count: " Hi" is not found
        // in "Hi". Whole trims both sides, so there the two match.
        return match == TextMatch::Part ? candidate.find(text) != std::string::npos
                                        : withoutSurroundingBlanks(candidate) == want;
    };
    for (auto& t : visibleTexts())
        if (shows(t)) return true;
    if (auto a = automation_.openAlert()) {
        if (shows(a->title) || shows(a->message)) return true;
        for (auto& b : a->buttons)
            if (shows(b)) return true;
    }
    for (auto& f : automation_.fields())
        if (f.visible && (shows(f.text) || shows(f.placeholder))) return true;
    return false;
}

std::string Driver::sceneName() const {
    std::string name = engine_.scenes().currentSceneName();
    if (Scene* o = engine_.scenes().overlay()) name += " (overlay " + o->name() + ")";
    // "none" appears when there is neither a scene name nor an overlay.
    return name.empty() ? "none" : name;
}

std::string Driver::describeScreen() const {
    std::ostringstream out;
    out << "  scene: " << sceneName() << "\n  visible texts:";
    auto texts = visibleTexts();
    if (texts.empty()) out << " none";
    // Dumping as JSON adds quotes and escapes, so blanks at the ends and line breaks stay visible
    // in a one-line report.
    for (auto& t : texts) out << " " << nlohmann::json(t).dump();
    out << '\n';
    if (auto a = automation_.openAlert()) {
        out << "  alert: " << nlohmann::json(a->title).dump() << " " << nlohmann::json(a->message).dump() << " buttons";
        for (auto& b : a->buttons) out << " " << nlohmann::json(b).dump();
        out << '\n';
    } else {
        out << "  alert: none\n";
    }
    for (auto& f : automation_.fields()) {
        if (!f.visible) continue;
        // The content of a secure field is masked here and in dump(), which keeps typed passwords
        // out of reports.
        out << "  field " << f.id << ": " << (f.secure ? "(secure)" : nlohmann::json(f.text).dump());
        if (!f.placeholder.empty()) out << " placeholder " << nlohmann::json(f.placeholder).dump();
        out << '\n';
    }
    return out.str();
}

nlohmann::json Driver::dump() const {
    nlohmann::json d;
    d["timeMs"] = engine_.runtime().nowMs();
    d["scene"] = engine_.scenes().currentSceneName();
    if (Scene* o = engine_.scenes().overlay()) d["overlay"] = o->name();
    d["content"] = {{"width", engine_.stage().contentWidth()}, {"height", engine_.stage().contentHeight()}};
    d["tree"] = ScreenReader(engine_.stage()).tree();
    if (auto a = automation_.openAlert()) d["alert"] = {{"title", a->title}, {"message", a->message}, {"buttons", a->buttons}};
    // The array is created before the loop, so the key is there even with no fields.
    auto& fields = d["fields"] = nlohmann::json::array();
    // A field's x and y are its centre, while the dump gives the top left corner: x 160 with width
    // 100 is written as 110.
    for (auto& f : automation_.fields())
        fields.push_back({{"id", f.id},
                          {"text", f.secure ? std::string("(secure)") : f.text},
                          {"placeholder", f.placeholder},
                          {"visible", f.visible},
                          {"bounds", {{"x", f.x - f.w / 2}, {"y", f.y - f.h / 2}, {"w", f.w}, {"h", f.h}}}});
    auto& webs = d["webViews"] = nlohmann::json::array();
    for (auto& w : automation_.webViews()) webs.push_back({{"url", w.url}, {"requested", w.requested}});
    d["openedUrls"] = automation_.openedUrls();
    return d;
}

std::string Driver::dumpText() const {
    nlohmann::json d = dump();
    std::ostringstream out;
    out << "time " << d["timeMs"].get<double>() << " ms, scene " << sceneName() << "\n"
        << ScreenReader(engine_.stage()).treeText() << describeScreen();
    // These lists are read back from the JSON dump, so the "url" and "openedUrls" keys must keep
    // their names in dump().
    for (auto& w : d["webViews"]) out << "  web view: " << w["url"].get<std::string>() << '\n';
    for (auto& u : d["openedUrls"]) out << "  opened: " << u.get<std::string>() << '\n';
    return out.str();
}

}  // namespace tessel
