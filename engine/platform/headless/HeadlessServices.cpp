/*
 * Simulates sound channels, push and local notifications, and the connectivity probe without a
 * device. Sounds and local notifications run on runtime timers, and results reach the app from a
 * timer or a deferred call, after the method that caused them has returned. These callbacks are
 * registered with the service's life_ because they capture the service or belong to its caller.
 * Channel state and the list of scheduled notices are shared between the public methods and the
 * timer callbacks, so the order of updates matters.
 */
#include "platform/headless/HeadlessServices.h"

#include <algorithm>
#include <ctime>

namespace tessel::headless {

// ---- Audio ----------------------------------------------------------------------------------

HeadlessAudio::HeadlessAudio(Runtime& runtime, const Directories& dirs, double soundDurationMs)
    : runtime_(runtime), dirs_(dirs), durationMs_(soundDurationMs) {}

// Ids are positions counted from 1: the first file loaded gets 1. Loading a file twice gives two
// ids, since nothing looks for duplicates.
SoundId HeadlessAudio::loadSound(const std::string& file, BaseDir baseDir) {
    if (!files::exists(dirs_, file, baseDir)) return SoundId{};
    sounds_.push_back(file);
    return SoundId{static_cast<int>(sounds_.size())};
}

// Channel 0 in the options asks for any free channel. The result is the channel used, or 0 when
// the id is unknown, the channel is out of range or all are busy.
int HeadlessAudio::play(SoundId sound, PlayOptions options) {
    if (sound.value < 1 || sound.value > static_cast<int>(sounds_.size())) return 0;
    int ch = options.channel != 0 ? options.channel : findFreeChannel();
    if (!valid(ch)) return 0;
    // The old sound must be closed before its channel is overwritten, because finish() still needs
    // its callback, timer and record.
    if (channels_[ch].active) finish(ch, false);

    Channel& c = channels_[ch];
    c.active = true;
    c.paused = false;
    c.onComplete = std::move(options.onComplete);
    // An index and not a pointer, as played_ may move its elements when it grows.
    c.record = played_.size();
    played_.push_back(RecordedSound{sounds_[static_cast<std::size_t>(sound.value - 1)], ch, options.loops,
                                    runtime_.nowMs(), c.volume, RecordedSound::End::Playing});
    // Loops count the repeats after the first pass: at 1000 ms, loops = 2 lasts 3000 ms. A
    // negative count sets no timer, so the sound plays until it is stopped or replaced.
    if (options.loops >= 0) {
        double total = durationMs_ * (options.loops + 1);
        c.timer = runtime_.afterOnWallClock(total, [this, ch](const TimerEvent&) { finish(ch, true); }, &life_);
    }
    return ch;
}

void HeadlessAudio::finish(int ch, bool completed) {
    Channel& c = channels_[ch];
    if (!c.active) return;
    c.timer.cancel();
    played_[c.record].end = completed ? RecordedSound::End::Completed : RecordedSound::End::Stopped;
    // The callback and volume are taken out before the channel is reset. Volume belongs to the
    // channel and survives the sound; the callback runs deferred, when the channel is already free
    // for another play.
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

// An invalid channel, 0 included, answers with the volume of channel 1.
double HeadlessAudio::volume(int channel) const { return valid(channel) ? channels_[channel].volume : channels_[1].volume; }
bool HeadlessAudio::isActive(int channel) const { return valid(channel) && channels_[channel].active; }
bool HeadlessAudio::isPaused(int channel) const { return valid(channel) && channels_[channel].paused; }

int HeadlessAudio::findFreeChannel() const {
    for (int ch = 1; ch <= kChannels; ++ch)
        if (!channels_[ch].active) return ch;
    return 0;
}

// ---- Push -----------------------------------------------------------------------------------

void HeadlessPush::registerForPush() {
    ++registrations_;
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
    // Captures the id and looks the notice up when it fires, because positions in scheduled_ shift
    // as others are erased.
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
        // Removed before the event is emitted: the listener may schedule or cancel notices, which
        // would invalidate the iterator, and pending() should no longer list this one.
        scheduled_.erase(it);
        onNotification.emit(e);
    };
    // A negative delay counts as zero; 2.5 seconds become 2500 ms.
    TimerHandle timer = runtime_.afterOnWallClock(std::max(0.0, notice.delaySeconds) * 1000.0, fire, &life_);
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

void HeadlessConnectivity::probe(std::function<void(bool)> done) {
    // The state is captured when the probe starts, so a setOnline() call before the answer arrives
    // doesn't change it.
    runtime_.defer([done = std::move(done), online = online_] { done(online); }, &life_);
}

}  // namespace tessel::headless
