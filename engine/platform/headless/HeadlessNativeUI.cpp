/*
 * Simulates alerts, text fields, web views, sharing and the picture picker without a screen, and
 * records what the app did with them. Most listener calls are deferred on the runtime and tied to
 * a life_, so the app hears of an event after the call that caused it has returned, and not at all
 * once the owner is gone; navigate() is the exception and asks its listener directly. The fields
 * share one keyboard state, which allows a single focused field. Fields and web views belong to
 * the app, and only weak pointers are kept here.
 */
#include "platform/headless/HeadlessNativeUI.h"

#include <algorithm>

namespace tessel::headless {

namespace {

// Splits UTF-8 text into characters, so typing sends one editing event per character.
std::vector<std::string> utf8Characters(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        auto lead = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: é is C3 A9, and C3 shifted right by 5 is 6, so two
        // bytes. A stray continuation byte counts as one, so the loop always moves on.
        std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        // Text cut off inside a character yields the bytes that are left: E2 82 at the end asks
        // for three and gets two.
        n = std::min(n, s.size() - i);
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

int utf8Length(const std::string& s) { return static_cast<int>(utf8Characters(s).size()); }

// The pointers returned own nothing: they last only as long as the app holds the objects, so use
// them at once and do not store them.
template <class T>
std::vector<T*> live(const std::vector<std::weak_ptr<T>>& list) {
    std::vector<T*> out;
    for (auto& w : list)
        if (auto p = w.lock(); p && !p->removed) out.push_back(p.get());
    return out;
}

}  // namespace

// ---- Text field -----------------------------------------------------------------------------

HeadlessTextField::HeadlessTextField(Runtime& runtime, std::weak_ptr<KeyboardState> keyboardState)
    : runtime_(runtime), keyboard_(std::move(keyboardState)) {}

HeadlessTextField::~HeadlessTextField() {
    // The keyboard state holds a plain pointer, which would dangle if a focused field were
    // destroyed without clearing it.
    if (auto kb = keyboard_.lock(); kb && kb->focused == this) kb->focused = nullptr;
}

void HeadlessTextField::emit(TextInputEvent e) {
    runtime_.defer(
        [this, e = std::move(e)] {
            // The listener is looked up at delivery, so one set after the event was queued still
            // receives it.
            if (!removed && listener_) listener_(e);
        },
        &life_);
}

void HeadlessTextField::focus() {
    if (removed || focused_) return;
    if (auto kb = keyboard_.lock()) {
        // The other field's Ended event is queued before this one's Began. blur() also clears the
        // shared pointer, so it has to come before the assignment below.
        if (kb->focused && kb->focused != this) kb->focused->blur();
        kb->focused = this;
    }
    focused_ = true;
    TextInputEvent e;
    e.phase = TextInputEvent::Phase::Began;
    e.text = text_;
    emit(std::move(e));
}

void HeadlessTextField::blur() {
    if (!focused_) return;
    focused_ = false;
    if (auto kb = keyboard_.lock(); kb && kb->focused == this) kb->focused = nullptr;
    TextInputEvent e;
    e.phase = TextInputEvent::Phase::Ended;
    e.text = text_;
    emit(std::move(e));
}

void HeadlessTextField::typeText(const std::string& s) {
    if (removed) return;
    focus();
    // Typing cd into a field holding ab sends two events, with start positions 2 and 3 and texts
    // abc and abcd. Positions count characters, not bytes.
    for (auto& ch : utf8Characters(s)) {
        TextInputEvent e;
        e.phase = TextInputEvent::Phase::Editing;
        e.oldText = text_;
        e.startPosition = utf8Length(text_);
        e.newCharacters = ch;
        text_ += ch;
        e.text = text_;
        emit(std::move(e));
    }
}

void HeadlessTextField::submit() {
    if (removed) return;
    // A field without focus gets it first, so the listener sees Began before Submitted. Submitting
    // does not take the focus away.
    focus();
    TextInputEvent e;
    e.phase = TextInputEvent::Phase::Submitted;
    e.text = text_;
    emit(std::move(e));
}

void HeadlessTextField::remove() {
    if (removed) return;
    removed = true;
    focused_ = false;
    // Cleared by hand and not through blur(), because a removed field sends no Ended event.
    if (auto kb = keyboard_.lock(); kb && kb->focused == this) kb->focused = nullptr;
    life_.reset();  // events not yet delivered go with the field
}

// ---- Web view -------------------------------------------------------------------------------

void HeadlessWebView::load(const std::string& url) {
    // Deferred, so a listener set right after load() is still asked about the address.
    runtime_.defer([this, url] { navigate(url, UrlRequestEvent::Type::Other); }, &life_);
}

bool HeadlessWebView::navigate(const std::string& url, UrlRequestEvent::Type type) {
    if (removed) return false;
    // Recorded before the listener is asked, so a vetoed address appears in requested but not in
    // loaded.
    requested.push_back(url);
    UrlRequestEvent e;
    e.url = url;
    e.type = type;
    bool allowed = !listener_ || listener_(e);
    if (allowed) {
        loaded.push_back(url);
        current_ = url;
    }
    return allowed;
}

// ---- Native UI ------------------------------------------------------------------------------

HeadlessNativeUI::HeadlessNativeUI(Runtime& runtime, const Directories& dirs, std::vector<std::string> shareServices)
    : runtime_(runtime), dirs_(dirs), shareServices_(std::move(shareServices)) {}

AlertId HeadlessNativeUI::showAlert(const std::string& title, const std::string& message,
                                    const std::vector<std::string>& buttons, AlertListener listener) {
    // At most one alert is open at a time: a new one cancels the one before it, whose listener is
    // told so.
    for (auto& a : alerts_)
        if (a.open) close(a, AlertEvent{AlertEvent::Action::Cancelled, 0});
    RecordedAlert a;
    a.id = ++lastAlert_;
    a.title = title;
    a.message = message;
    a.buttons = buttons;
    alerts_.push_back(std::move(a));
    if (listener) listeners_[lastAlert_] = std::move(listener);
    runtime_.requestRedraw();
    return lastAlert_;
}

void HeadlessNativeUI::close(RecordedAlert& alert, AlertEvent event) {
    alert.open = false;
    // Buttons count from 1, which leaves 0 to mean cancelled.
    alert.closedWith = event.action == AlertEvent::Action::Clicked ? event.index : 0;
    runtime_.requestRedraw();
    auto it = listeners_.find(alert.id);
    if (it == listeners_.end()) return;
    // Moved out and erased first, so each listener is called at most once. The call is deferred
    // because a listener may show another alert, and that would grow alerts_ while a caller is
    // still looping over it.
    auto listener = std::move(it->second);
    listeners_.erase(it);
    runtime_.defer([listener = std::move(listener), event] { listener(event); }, &life_);
}

void HeadlessNativeUI::cancelAlert(AlertId id) {
    for (auto& a : alerts_)
        if (a.id == id && a.open) close(a, AlertEvent{AlertEvent::Action::Cancelled, 0});
}

const RecordedAlert* HeadlessNativeUI::openAlert() const {
    for (auto it = alerts_.rbegin(); it != alerts_.rend(); ++it)
        if (it->open) return &*it;
    return nullptr;
}

bool HeadlessNativeUI::pressButton(int index) {
    for (auto it = alerts_.rbegin(); it != alerts_.rend(); ++it) {
        if (!it->open) continue;
        // A number outside the buttons leaves the alert open: with two buttons only 1 and 2 are
        // accepted.
        if (index < 1 || index > static_cast<int>(it->buttons.size())) return false;
        close(*it, AlertEvent{AlertEvent::Action::Clicked, index});
        return true;
    }
    return false;
}

bool HeadlessNativeUI::pressButton(const std::string& label) {
    const RecordedAlert* a = openAlert();
    if (!a) return false;
    auto it = std::find(a->buttons.begin(), a->buttons.end(), label);
    if (it == a->buttons.end()) return false;
    // The first label sits at offset 0 and is button 1. If two buttons have the same label, the
    // first is pressed.
    return pressButton(static_cast<int>(it - a->buttons.begin()) + 1);
}

std::shared_ptr<TextField> HeadlessNativeUI::createTextField(double x, double y, double w, double h) {
    auto f = std::make_shared<HeadlessTextField>(runtime_, keyboard_);
    f->setFrame(x, y, w, h);
    // Drops entries whose field was destroyed. Those removed but still held by the app stay in the
    // list, and live() skips them.
    std::erase_if(fields_, [](auto& wp) { return wp.expired(); });
    fields_.push_back(f);
    return f;
}

void HeadlessNativeUI::setKeyboardFocus(TextField* field) {
    auto* target = dynamic_cast<HeadlessTextField*>(field);
    if (target) {
        target->focus();
    } else if (keyboard_->focused) {
        keyboard_->focused->blur();
    }
}

std::shared_ptr<WebView> HeadlessNativeUI::createWebView(double x, double y, double w, double h) {
    auto v = std::make_shared<HeadlessWebView>(runtime_);
    v->x = x;
    v->y = y;
    v->w = w;
    v->h = h;
    std::erase_if(webViews_, [](auto& wp) { return wp.expired(); });
    webViews_.push_back(v);
    return v;
}

std::vector<HeadlessTextField*> HeadlessNativeUI::fields() const { return live(fields_); }
std::vector<HeadlessWebView*> HeadlessNativeUI::webViews() const { return live(webViews_); }

bool HeadlessNativeUI::openUrl(const std::string& url) {
    // Each entry is a prefix, so refusing tel: refuses every such number. Refused addresses are
    // not recorded.
    for (const auto& prefix : refusedUrls_)
        if (url.starts_with(prefix)) return false;
    urls_.push_back(url);
    return true;
}

bool HeadlessNativeUI::showRatePopup(const std::string& storeAppId) {
    ratePopups_.push_back(storeAppId);
    return true;
}

bool HeadlessNativeUI::canShowShare(const std::string& service) const {
    return std::find(shareServices_.begin(), shareServices_.end(), service) != shareServices_.end();
}

bool HeadlessNativeUI::showShare(ShareRequest request) {
    if (!canShowShare(request.service)) return false;
    // Copied before the request is moved into the record, which leaves nothing to call in the
    // original.
    auto done = request.onComplete;
    shares_.push_back(std::move(request));
    if (done) runtime_.defer([done] { done(true); }, &life_);
    return true;
}

void HeadlessNativeUI::setPickerAnswer(PictureSource source, std::optional<std::filesystem::path> file) {
    (source == PictureSource::Camera ? cameraPicture_ : libraryPicture_) = std::move(file);
}

void HeadlessNativeUI::pickPicture(PictureSource source, const std::string& tempName, PicturePickListener listener) {
    ++pickersOpened_;
    const auto& answer = source == PictureSource::Camera ? cameraPicture_ : libraryPicture_;
    PickedPicture picked;
    // With no answer set, the outcome keeps the default PickedPicture starts with.
    if (answer) {
        // The file is imported now and only the result is deferred, so changing the answer
        // afterwards does not affect a pick under way.
        picked.outcome = files::importFile(dirs_, *answer, tempName, BaseDir::Temporary, picked.error)
                             ? PickedPicture::Outcome::Picked
                             : PickedPicture::Outcome::Failed;
        if (picked.outcome == PickedPicture::Outcome::Picked) picked.file = tempName;
    }
    runtime_.defer(
        [listener = std::move(listener), picked] {
            if (listener) listener(picked);
        },
        &life_);
}

}  // namespace tessel::headless
