#include "platform/headless/HeadlessServices.h"

#include <algorithm>
#include <ctime>

#include "core/JsonRead.h"

namespace tessel::headless {

// ---- Audio ----------------------------------------------------------------------------------

HeadlessAudio::HeadlessAudio(Runtime& runtime, const Directories& dirs, double soundDurationMs)
    : runtime_(runtime), dirs_(dirs), durationMs_(soundDurationMs) {}

SoundId HeadlessAudio::loadSound(const std::string& file, BaseDir baseDir) {
    if (!files::exists(dirs_, file, baseDir)) return SoundId{};
    sounds_.push_back(file);
    return SoundId{static_cast<int>(sounds_.size())};
}

int HeadlessAudio::play(SoundId sound, PlayOptions options) {
    if (sound.value < 1 || sound.value > static_cast<int>(sounds_.size())) return 0;
    int ch = options.channel != 0 ? options.channel : findFreeChannel();
    if (!valid(ch)) return 0;
    if (channels_[ch].active) finish(ch, false);

    Channel& c = channels_[ch];
    c.active = true;
    c.paused = false;
    c.onComplete = std::move(options.onComplete);
    c.record = played_.size();
    played_.push_back(RecordedSound{sounds_[static_cast<std::size_t>(sound.value - 1)], ch, options.loops,
                                    runtime_.nowMs(), c.volume, RecordedSound::End::Playing});
    if (options.loops >= 0) {
        double total = durationMs_ * (options.loops + 1);
        c.timer = runtime_.after(total, [this, ch](const TimerEvent&) { finish(ch, true); }, &life_);
    }
    return ch;
}

void HeadlessAudio::finish(int ch, bool completed) {
    Channel& c = channels_[ch];
    if (!c.active) return;
    c.timer.cancel();
    played_[c.record].end = completed ? RecordedSound::End::Completed : RecordedSound::End::Stopped;
    auto done = std::move(c.onComplete);
    double volume = c.volume;
    c = Channel{};
    c.volume = volume;
    if (done) runtime_.defer([done = std::move(done), completed] { done(completed); }, &life_);
}

void HeadlessAudio::stop(int channel) {
    if (channel == 0) {
        for (int ch = 1; ch <= kChannels; ++ch) finish(ch, false);
    } else if (valid(channel)) {
        finish(channel, false);
    }
}

void HeadlessAudio::pause(int channel) {
    for (int ch = 1; ch <= kChannels; ++ch) {
        if ((channel == 0 || ch == channel) && channels_[ch].active && !channels_[ch].paused) {
            channels_[ch].paused = true;
            channels_[ch].timer.pause();
        }
    }
}

void HeadlessAudio::resume(int channel) {
    for (int ch = 1; ch <= kChannels; ++ch) {
        if ((channel == 0 || ch == channel) && channels_[ch].paused) {
            channels_[ch].paused = false;
            channels_[ch].timer.resume();
        }
    }
}

void HeadlessAudio::setVolume(int channel, double volume) {
    volume = std::clamp(volume, 0.0, 1.0);
    for (int ch = 1; ch <= kChannels; ++ch)
        if (channel == 0 || ch == channel) channels_[ch].volume = volume;
}

double HeadlessAudio::volume(int channel) const { return valid(channel) ? channels_[channel].volume : channels_[1].volume; }
bool HeadlessAudio::isActive(int channel) const { return valid(channel) && channels_[channel].active; }
bool HeadlessAudio::isPaused(int channel) const { return valid(channel) && channels_[channel].paused; }

int HeadlessAudio::findFreeChannel() const {
    for (int ch = 1; ch <= kChannels; ++ch)
        if (!channels_[ch].active) return ch;
    return 0;
}

// ---- Store ----------------------------------------------------------------------------------

void SimulatedStore::loadProducts(const std::vector<std::string>& ids,
                                  std::function<void(std::vector<StoreProduct>, std::vector<std::string>)> done) {
    std::vector<StoreProduct> products;
    for (auto& id : ids) products.push_back(StoreProduct{id, id, "Simulated product " + id, "$0.99"});
    if (done) runtime_.defer([done = std::move(done), products] { done(products, {}); }, &life_);
}

void SimulatedStore::purchase(const std::string& productId) {
    StoreTransaction t;
    t.state = next_.value_or(StoreTransaction::State::Purchased);
    next_.reset();
    t.productIdentifier = productId;
    t.identifier = "simulated-" + std::to_string(purchases_.size() + 1);
    if (t.state == StoreTransaction::State::Failed) {
        t.errorType = 1;
        t.errorString = "The simulated store was told to fail this purchase";
    } else if (t.state == StoreTransaction::State::Cancelled) {
        t.errorType = 2;
        t.errorString = "Cancelled";
    } else {
        t.receipt = "simulated-receipt-" + productId;
    }
    purchases_.push_back(RecordedPurchase{productId, t.state, false});
    if (!listener_) return;
    runtime_.defer([this, t] { if (listener_) listener_(t); }, &life_);
}

void SimulatedStore::finishTransaction(const StoreTransaction& t) {
    const std::string prefix = "simulated-";
    if (t.identifier.rfind(prefix, 0) != 0) return;
    std::size_t n = std::stoul(t.identifier.substr(prefix.size()));
    if (n >= 1 && n <= purchases_.size()) purchases_[n - 1].finished = true;
}

// ---- Push -----------------------------------------------------------------------------------

void HeadlessPush::registerForPush() {
    NotificationEvent e;
    e.type = NotificationEvent::Type::RemoteRegistration;
    e.token = token_;
    deliver(std::move(e));
}

void HeadlessPush::deliver(NotificationEvent e) {
    runtime_.defer([this, e = std::move(e)] { onNotification.emit(e); }, &life_);
}

std::string HeadlessPush::scheduleLocal(const LocalNotificationSpec& notice) {
    std::string id = "local-" + std::to_string(++lastLocal_);
    auto fire = [this, id](const TimerEvent&) {
        auto it = std::find_if(scheduled_.begin(), scheduled_.end(), [&](auto& s) { return s.id == id; });
        if (it == scheduled_.end()) return;
        NotificationEvent e;
        e.type = NotificationEvent::Type::Local;
        e.alert = it->notice.alert;
        e.sound = it->notice.sound;
        e.badge = it->notice.badge;
        e.custom = it->notice.custom;
        e.applicationState = foreground_ ? NotificationEvent::State::Active : NotificationEvent::State::Inactive;
        scheduled_.erase(it);
        onNotification.emit(e);
    };
    TimerHandle timer = runtime_.after(std::max(0.0, notice.delaySeconds) * 1000.0, fire, &life_);
    scheduled_.push_back(Scheduled{id, notice, timer});
    return id;
}

void HeadlessPush::cancelAllLocal() {
    for (auto& s : scheduled_) s.timer.cancel();
    scheduled_.clear();
}

std::vector<LocalNotificationSpec> HeadlessPush::pending() const {
    std::vector<LocalNotificationSpec> out;
    for (auto& s : scheduled_) out.push_back(s.notice);
    return out;
}

// ---- Connectivity ---------------------------------------------------------------------------

void HeadlessConnectivity::test(std::function<void(bool)> done) {
    if (!done) return;
    runtime_.defer([done = std::move(done), online = online_] { done(online); }, &life_);
}

// ---- Facebook -------------------------------------------------------------------------------

HeadlessFacebook::HeadlessFacebook(Runtime& runtime, Network& network, const HeadlessOptions& options)
    : runtime_(runtime),
      network_(network),
      fixedToken_(options.facebookToken),
      testPerson_(options.facebookTestPerson),
      baseUrl_(options.facebookUrl) {
    if (!baseUrl_.empty() && baseUrl_.back() != '/') baseUrl_ += '/';
}

void HeadlessFacebook::login(const std::string& appId, const std::vector<std::string>& permissions,
                             std::function<void(const FacebookSession&)> done) {
    auto answer = [this, done](FacebookSession s) {
        if (s.phase == FacebookSession::Phase::Login) token_ = s.token;
        if (done) done(s);
    };
    if (!fixedToken_.empty() || testPerson_.empty() || baseUrl_.empty()) {
        FacebookSession s;
        s.phase = fixedToken_.empty() ? FacebookSession::Phase::LoginCancelled : FacebookSession::Phase::Login;
        s.token = fixedToken_;
        if (!s.token.empty()) s.expiration = static_cast<double>(std::time(nullptr)) + 60.0 * 24 * 3600;
        runtime_.defer([answer, s] { answer(s); }, &life_);
        return;
    }
    std::string scope;
    for (auto& p : permissions) scope += (scope.empty() ? "" : ",") + p;
    HttpRequest req;
    req.url = baseUrl_ + "dialog/test_login?client_id=" + urlEncode(appId) + "&name=" + urlEncode(testPerson_) +
              "&scope=" + urlEncode(scope.empty() ? "public_profile" : scope);
    network_.request(
        std::move(req),
        [answer](const HttpEvent& e) {
            if (e.phase != HttpEvent::Phase::Ended) return;
            FacebookSession s;
            auto body = tessel::readJson(e.body).value_or(nlohmann::json(nlohmann::json::value_t::discarded));
            if (!e.isError && e.status == 200 && body.is_object() && body.contains("access_token")) {
                s.phase = FacebookSession::Phase::Login;
                s.token = body.value("access_token", "");
                s.expiration = static_cast<double>(std::time(nullptr)) + body.value("expires_in", 0.0);
            } else {
                s.phase = FacebookSession::Phase::LoginFailed;
                s.error = e.isError ? e.errorMessage : body.is_object() && body.contains("error")
                                                           ? body["error"].value("message", "log-in refused")
                                                           : "log-in refused (status " + std::to_string(e.status) + ")";
            }
            answer(s);
        },
        &life_);
}

void HeadlessFacebook::request(const std::string& path, const std::map<std::string, std::string>& params,
                               std::function<void(const nlohmann::json&, const std::string&)> done) {
    requests_.push_back(path);
    auto fail = [this, done](std::string why) {
        if (done) runtime_.defer([done, why] { done(nullptr, why); }, &life_);
    };
    if (baseUrl_.empty()) return fail("no Facebook address is configured");
    if (token_.empty()) return fail("not logged in to Facebook");
    std::string query;
    for (auto& [k, v] : params) query += (query.empty() ? "?" : "&") + urlEncode(k) + "=" + urlEncode(v);
    HttpRequest req;
    req.url = baseUrl_ + (path.starts_with('/') ? path.substr(1) : path) + query;
    req.headers.emplace_back("Authorization", "Bearer " + token_);  // kept out of the address
    network_.request(
        std::move(req),
        [done](const HttpEvent& e) {
            if (e.phase != HttpEvent::Phase::Ended || !done) return;
            auto body = tessel::readJson(e.body).value_or(nlohmann::json(nlohmann::json::value_t::discarded));
            if (e.isError) return done(nullptr, e.errorMessage.empty() ? "unreachable" : e.errorMessage);
            if (e.status != 200 || body.is_discarded()) {
                std::string why = body.is_object() && body.contains("error") && body["error"].is_object()
                                      ? body["error"].value("message", "Graph error")
                                      : "Graph error (status " + std::to_string(e.status) + ")";
                return done(nullptr, why);
            }
            done(body, "");
        },
        &life_);
}

}  // namespace tessel::headless
