/*
 * Answers automation queries from the headless platform's records and turns scripted input into
 * calls on its fields, alerts and event lists. Typing and submitting go through visibleField(), so
 * a script can only act on a field that is showing, while fields() lists hidden ones too. Keys and
 * system events are emitted inside runGuarded.
 */
#include "platform/headless/HeadlessAutomation.h"

namespace tessel::headless {

std::optional<AlertInfo> HeadlessAutomation::openAlert() const {
    const RecordedAlert* a = platform_.openAlert();
    if (!a) return std::nullopt;
    return AlertInfo{a->title, a->message, a->buttons};
}

std::vector<FieldInfo> HeadlessAutomation::fields() const {
    std::vector<FieldInfo> out;
    for (auto* f : platform_.textFields())
        out.push_back(FieldInfo{f->id, f->text(), f->placeholder, f->secure, f->isVisible(), f->x, f->y, f->w, f->h});
    return out;
}

// When several visible fields share an id, the first in the platform's list wins.
HeadlessTextField* HeadlessAutomation::visibleField(const std::string& id) const {
    for (auto* f : platform_.textFields())
        if (f->id == id && f->isVisible()) return f;
    return nullptr;
}

bool HeadlessAutomation::typeInto(const std::string& fieldId, const std::string& text) {
    auto* f = visibleField(fieldId);
    if (!f) return false;
    f->typeText(text);
    return true;
}

bool HeadlessAutomation::submitField(const std::string& fieldId) {
    auto* f = visibleField(fieldId);
    if (!f) return false;
    f->submit();
    return true;
}

std::vector<WebViewInfo> HeadlessAutomation::webViews() const {
    std::vector<WebViewInfo> out;
    for (auto* v : platform_.webViews()) out.push_back(WebViewInfo{v->currentUrl(), v->requested, v->x, v->y, v->w, v->h});
    return out;
}

void HeadlessAutomation::sendKey(const KeyEvent& key) {
    // Stays false unless emit() returns true, so a key whose listener fails midway is recorded as
    // unconsumed.
    bool consumed = false;
    engine_.runtime().runGuarded("key", [&] { consumed = engine_.events().key.emit(key); });
    if (!consumed) unconsumed_.push_back(key);
}

void HeadlessAutomation::sendSystemEvent(const SystemEvent& e) {
    // Set before the event goes out, so listeners already find the new state. Every type other
    // than suspend and exit counts as being in the foreground.
    platform_.setForeground(e.type != SystemEvent::Type::ApplicationSuspend &&
                            e.type != SystemEvent::Type::ApplicationExit);
    engine_.runtime().runGuarded("system", [&] { engine_.events().system.emit(e); });
}

bool HeadlessAutomation::isOpen() const { return !platform_.exitRequested(); }

}  // namespace tessel::headless
