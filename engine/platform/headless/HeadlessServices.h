#pragma once
// Headless platform services: they record what the app asked for and answer later on the loop,
// on the runtime's clock, so a virtual clock makes them repeatable.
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
    int registrations() const { return registrations_; }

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
    int registrations_ = 0;  // how often the app asked for a token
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
    void setOnline(bool on) { online_ = on; }

private:
    void probe(std::function<void(bool reachable)> done) override;

    Runtime& runtime_;
    bool online_;
    Lifetime life_;
};

}  // namespace tessel::headless
