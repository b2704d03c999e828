#pragma once
// Headless stand-ins for the platform services: they record what the app asked for and answer
// later on the loop, on the runtime's clock, so a virtual clock makes them repeatable.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/HeadlessPlatform.h"

namespace tessel::headless {

// Every sound lasts a nominal time; completion fires after it (times the loop count) on the
// clock, and pausing holds the rest back.
class HeadlessAudio final : public Audio {
public:
    HeadlessAudio(Runtime& runtime, const Directories& dirs, double soundDurationMs);
    SoundId loadSound(const std::string& file, BaseDir baseDir) override;
    int play(SoundId sound, PlayOptions options) override;
    void stop(int channel) override;
    void pause(int channel) override;
    void resume(int channel) override;
    void setVolume(int channel, double volume) override;
    double volume(int channel) const override;
    bool isActive(int channel) const override;
    bool isPaused(int channel) const override;
    int findFreeChannel() const override;
    const std::vector<RecordedSound>& played() const { return played_; }

private:
    struct Channel {
        bool active = false, paused = false;
        double volume = 1;
        TimerHandle timer;
        std::function<void(bool)> onComplete;
        std::size_t record = 0;
    };
    bool valid(int channel) const { return channel >= 1 && channel <= kChannels; }
    void finish(int channel, bool completed);
    Runtime& runtime_;
    const Directories& dirs_;
    double durationMs_;
    std::vector<std::string> sounds_;  // SoundId n is sounds_[n - 1]
    std::array<Channel, kChannels + 1> channels_{};  // index 0 unused
    std::vector<RecordedSound> played_;
    Lifetime life_;
};

// A simulated store: every product exists; a purchase ends as set (purchased by default).
class SimulatedStore final : public PurchaseService {
public:
    SimulatedStore(Runtime& runtime, std::string name) : runtime_(runtime), name_(std::move(name)) {}
    std::string storeName() const override { return name_; }
    void init(TransactionListener listener) override { listener_ = std::move(listener); }
    bool isActive() const override { return true; }
    bool canLoadProducts() const override { return true; }
    bool canMakePurchases() const override { return true; }
    void loadProducts(const std::vector<std::string>& ids,
                      std::function<void(std::vector<StoreProduct>, std::vector<std::string>)> done) override;
    void purchase(const std::string& productId) override;
    void finishTransaction(const StoreTransaction& t) override;
    void restore() override {}
    void setNextState(StoreTransaction::State s) { next_ = s; }
    const std::vector<RecordedPurchase>& purchases() const { return purchases_; }

private:
    Runtime& runtime_;
    std::string name_;
    TransactionListener listener_;
    std::optional<StoreTransaction::State> next_;
    std::vector<RecordedPurchase> purchases_;
    Lifetime life_;
};

class HeadlessPush final : public PushService {
public:
    HeadlessPush(Runtime& runtime, std::string token) : runtime_(runtime), token_(std::move(token)) {}
    void registerForPush() override;
    void setBadge(int n) override { badge_ = n; }
    int badge() const override { return badge_; }
    void cancelAllLocal() override;
    std::string scheduleLocal(const LocalNotificationSpec& notice) override;
    void deliver(NotificationEvent e);
    std::vector<LocalNotificationSpec> pending() const;
    void setForeground(bool on) { foreground_ = on; }

private:
    struct Scheduled {
        std::string id;
        LocalNotificationSpec notice;
        TimerHandle timer;
    };
    Runtime& runtime_;
    std::string token_;
    int badge_ = 0;
    bool foreground_ = true;
    int lastLocal_ = 0;
    std::vector<Scheduled> scheduled_;
    Lifetime life_;
};

class RecordingAnalytics final : public Analytics {
public:
    void init(const std::string& key) override { key_ = key; }
    void logEvent(const std::string& name, const std::map<std::string, std::string>& params) override {
        events_.emplace_back(name, params);
    }
    const std::string& key() const { return key_; }
    const std::vector<std::pair<std::string, std::map<std::string, std::string>>>& events() const { return events_; }

private:
    std::string key_;
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> events_;
};

class HeadlessConnectivity final : public Connectivity {
public:
    HeadlessConnectivity(Runtime& runtime, bool online) : runtime_(runtime), online_(online) {}
    void test(std::function<void(bool reachable)> done) override;
    void setOnline(bool on) { online_ = on; }

private:
    Runtime& runtime_;
    bool online_;
    Lifetime life_;
};

// Log-in answers a configured token, or logs a test person in at the Facebook stand-in, or is
// cancelled. Graph requests go to the stand-in through the engine's network.
class HeadlessFacebook final : public FacebookService {
public:
    HeadlessFacebook(Runtime& runtime, Network& network, const HeadlessOptions& options);
    void login(const std::string& appId, const std::vector<std::string>& permissions,
               std::function<void(const FacebookSession&)> done) override;
    void logout() override { token_.clear(); }
    void request(const std::string& path, const std::map<std::string, std::string>& params,
                 std::function<void(const nlohmann::json&, const std::string&)> done) override;
    void configure(std::string token, std::string testPerson) {
        fixedToken_ = std::move(token);
        testPerson_ = std::move(testPerson);
    }
    const std::vector<std::string>& requests() const { return requests_; }

private:
    Runtime& runtime_;
    Network& network_;
    std::string fixedToken_, testPerson_, baseUrl_;
    std::string token_;  // the session's token after a log-in
    std::vector<std::string> requests_;
    Lifetime life_;
};

}  // namespace tessel::headless
