/*
 * Keeps one request open at the relay and turns each object in its answer into a notification
 * event. A good answer leads straight to the next poll, a bad one to a delayed retry, and a
 * cancelled one ends the chain. Events reach the app through onNotification from deferred calls or
 * timers, so no caller is re-entered. While the app is in the background a push may wait in away_
 * until its desktop notification is clicked.
 */
#include "platform/gtk/RelayPush.h"

#include <algorithm>

#include "core/JsonRead.h"

namespace tessel::gtk {

namespace {
constexpr int kPollSeconds = 25;          // the relay holds the request this long at most
constexpr double kRetryFirstMs = 1000;    // after a failed poll; doubles up to the cap
constexpr double kRetryCapMs = 30000;
}  // namespace

RelayPush::RelayPush(Engine& engine, std::string token, std::string relayUrl, Hooks hooks)
    : engine_(engine), token_(std::move(token)), relayUrl_(std::move(relayUrl)), hooks_(std::move(hooks)) {}

void RelayPush::start() {
    // Like a phone, the simulator can be reached at its token whether or not the app registered.
    if (started_ || token_.empty() || relayUrl_.empty()) return;
    started_ = true;
    engine_.runtime().defer([this] { poll(); }, &life_);
}

RelayPush::~RelayPush() {
    // The reply callback holds this, so a request still open must not outlive the object; 0 means
    // none is open.
    if (inFlight_) engine_.network().cancel(inFlight_);
}

void RelayPush::registerForPush() {
    engine_.runtime().defer(
        [this] {
            // Without a token the answer carries none, as a phone's does when pushes are refused.
            if (token_.empty() && hooks_.log) hooks_.log("push: no simulator push token in the settings");
            NotificationEvent e;
            e.type = NotificationEvent::Type::RemoteRegistration;
            e.token = token_;
            onNotification.emit(e);
        },
        &life_);
}

void RelayPush::setBadge(int n) {
    // Negative counts become 0, and the hook hears every call, even when the number stays the
    // same.
    badge_ = std::max(0, n);
    if (hooks_.badgeChanged) hooks_.badgeChanged(badge_);
}

void RelayPush::cancelAllLocal() {
    for (auto& [id, t] : local_) t.cancel();
    local_.clear();
}

std::string RelayPush::scheduleLocal(const LocalNotificationSpec& notice) {
    // The counter only goes up, so an id such as "local-2" is not given out again after its notice
    // fired or was cancelled.
    const std::string id = "local-" + std::to_string(++lastLocal_);
    local_[id] = engine_.runtime().afterOnWallClock(
        std::max(0.0, notice.delaySeconds * 1000.0),
        [this, id, notice](const TimerEvent&) {
            // A fired notice leaves the map first, so pendingLocal counts only those still
            // waiting.
            local_.erase(id);
            if (notice.badge > 0) setBadge(notice.badge);
            if (hooks_.showNotification) hooks_.showNotification(notice.alert);
            NotificationEvent e;
            e.type = NotificationEvent::Type::Local;
            e.alert = notice.alert;
            e.sound = notice.sound;
            e.badge = notice.badge;
            e.custom = notice.custom;
            e.applicationState = foreground_ ? NotificationEvent::State::Active : NotificationEvent::State::Inactive;
            onNotification.emit(e);
        },
        &life_);
    return id;
}

void RelayPush::deliver(NotificationEvent e) {
    engine_.runtime().defer(
        [this, e = std::move(e)]() mutable {
            if (e.type == NotificationEvent::Type::Remote && e.badge > 0) setBadge(e.badge);
            // The foreground flag is read when the deferred call runs, so a switch made after
            // deliver was called still counts.
            if (e.type == NotificationEvent::Type::Remote && !foreground_)
                e.applicationState = NotificationEvent::State::Inactive;
            onNotification.emit(e);
        },
        &life_);
}

void RelayPush::arrived(NotificationEvent e) {
    if (!foreground_ && hooks_.showAway) {
        const std::string key = "push-" + std::to_string(++lastAway_);
        if (hooks_.showAway(e.alert, key)) {
            // The badge changes when the notice is shown, not when it is clicked. The push is kept
            // under the same key the desktop got, for openAway to find.
            if (e.badge > 0) setBadge(e.badge);
            away_.emplace(key, std::move(e));
            return;
        }
    }
    deliver(std::move(e));
}

bool RelayPush::openAway(const std::string& key) {
    auto it = away_.find(key);
    if (it == away_.end()) return false;
    NotificationEvent e = std::move(it->second);
    away_.erase(it);
    e.applicationState = NotificationEvent::State::Inactive;
    // Emitted directly rather than through deliver, which would set the badge a second time,
    // perhaps over a newer value. The entry is already erased, so a second click on the same key
    // returns false.
    engine_.runtime().defer([this, e = std::move(e)] { onNotification.emit(e); }, &life_);
    return true;
}

void RelayPush::poll() {
    HttpRequest req;
    req.method = "GET";
    req.url = relayUrl_ + "poll?token=" + urlEncode(token_) + "&timeout=" + std::to_string(kPollSeconds);
    // Ten seconds longer than the relay may hold the request (35000 ms against 25 s), so a quiet
    // poll ends with the relay's answer and not with a timeout here.
    req.timeoutMs = (kPollSeconds + 10) * 1000.0;
    req.background = true;  // a long poll must not hold the virtual clock
    inFlight_ = engine_.network().request(std::move(req), [this](const HttpEvent& e) { onPollReply(e); }, &life_);
}

void RelayPush::onPollReply(const HttpEvent& e) {
    if (e.phase != HttpEvent::Phase::Ended) return;
    // Cleared before anything below can call poll, which stores the next request's id here.
    inFlight_ = 0;
    if (e.cancelled) return;
    if (e.isError || e.status != 200) {
        retryLater();
        return;
    }
    // Unreadable JSON becomes a discarded value, which is not an array, so it takes the same path
    // as JSON of the wrong shape.
    auto list = tessel::readJson(e.body).value_or(nlohmann::json(nlohmann::json::value_t::discarded));
    if (!list.is_array()) {
        if (hooks_.log) hooks_.log("push: the relay answered something that is not a list of pushes");
        retryLater();
        return;
    }
    // Even an empty list counts as success and puts the retry delay back to its start.
    retryMs_ = 0;
    for (const auto& p : list) {
        if (!p.is_object()) continue;
        NotificationEvent n;
        n.type = NotificationEvent::Type::Remote;
        // A field that is absent or of the wrong type keeps the event's default; the rest of the
        // push still goes through.
        if (p.contains("alert") && p["alert"].is_string()) n.alert = p["alert"].get<std::string>();
        if (p.contains("sound") && p["sound"].is_string()) n.sound = p["sound"].get<std::string>();
        if (p.contains("badge") && p["badge"].is_number_integer()) n.badge = p["badge"].get<int>();
        if (p.contains("custom") && p["custom"].is_object()) n.custom = p["custom"];
        if (p.contains("debug") && p["debug"].is_boolean()) n.debug = p["debug"].get<bool>();
        arrived(std::move(n));
    }
    poll();
}

void RelayPush::retryLater() {
    // Failures in a row wait 1000, 2000, 4000, 8000, 16000 and then 30000 ms, where the cap
    // replaces 32000.
    retryMs_ = retryMs_ == 0 ? kRetryFirstMs : std::min(kRetryCapMs, retryMs_ * 2);
    engine_.runtime().afterOnWallClock(retryMs_, [this](const TimerEvent&) { poll(); }, &life_);
}

}  // namespace tessel::gtk
