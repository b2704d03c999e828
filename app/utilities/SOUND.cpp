/*
 * Keeps a table of sounds by name, each with its file, channel and loop flag, and turns a name
 * into calls on that channel. Playback calls act on the channel, so sounds sharing one affect each
 * other: stopping "correct" also stops "wrong". The on/off switch is stored and applied as channel
 * volume, so play never looks at it. The constructor only stores a default; checkSound is what
 * carries the stored switch to the channels.
 */
#include "utilities/SOUND.h"

namespace wickora {

namespace {
// Must reach the highest channel in the table below, or setVolumes would leave a sound out of the
// mute.
constexpr int kChannels = 4;
}

Sound::Sound(tessel::Engine& engine) : engine_(engine), store_(engine.store("soundData")) {
    sounds_ = {
        {"btnTap", {"btnTap.mp3", 1, false, {}}},
        {"correct", {"correct.mp3", 2, false, {}}},
        {"wrong", {"wrong.mp3", 2, false, {}}},
        {"swipeSound", {"swipeSound.mp3", 1, false, {}}},
        {"panelSwipeSound", {"panelSwipeSound.mp3", 1, false, {}}},
        {"quizCounter", {"quizCounter.mp3", 1, false, {}}},
        {"quizSound", {"quizSound.mp3", 3, false, {}}},
        {"result", {"result.mp3", 3, false, {}}},
        {"bgmusic", {"bgmusic.mp3", 4, true, {}}},
    };
    auto& audio = engine_.platform().audio();
    for (auto& [name, entry] : sounds_) {
        entry.id = audio.loadSound("assets/sounds/" + entry.file);
        if (!entry.id) engine_.log("SOUND: could not load assets/sounds/" + entry.file);
    }
    // Written only when missing, so a player's earlier choice survives a restart.
    if (!store_.has("sound")) store_.set("sound", true);
}

const Sound::Entry* Sound::find(const std::string& name) const {
    auto it = sounds_.find(name);
    if (it == sounds_.end()) {
        engine_.runtime().onUnhandledError.emit({"SOUND: there is no sound named \"" + name + "\"", "SOUND"});
        return nullptr;
    }
    return &it->second;
}

void Sound::play(const std::string& name) {
    const Entry* e = find(name);
    if (!e) return;
    auto& audio = engine_.platform().audio();
    // The channel is freed first, whichever sound holds it: "wrong" cuts off a "correct" still
    // playing on channel 2.
    if (audio.isActive(e->channel)) audio.stop(e->channel);
    tessel::PlayOptions options;
    options.channel = e->channel;
    options.loops = e->loops ? -1 : 0;
    audio.play(e->id, options);
}

void Sound::stop(const std::string& name) {
    const Entry* e = find(name);
    if (!e) return;
    auto& audio = engine_.platform().audio();
    if (audio.isActive(e->channel)) audio.stop(e->channel);
}

void Sound::pause(const std::string& name) {
    const Entry* e = find(name);
    if (!e) return;
    auto& audio = engine_.platform().audio();
    if (audio.isActive(e->channel) && !audio.isPaused(e->channel)) audio.pause(e->channel);
}

void Sound::resume(const std::string& name) {
    const Entry* e = find(name);
    if (!e) return;
    auto& audio = engine_.platform().audio();
    if (audio.isPaused(e->channel)) audio.resume(e->channel);
}

// Answers 0, outside the channels 1 to 4, for an unknown name, which find also reports.
int Sound::getChannel(const std::string& name) const {
    const Entry* e = find(name);
    return e ? e->channel : 0;
}

void Sound::playWithDelay(double delayMs, const std::string& name) {
    // Tied to life_, since the callback uses this; an unknown name is reported only when the delay
    // ends.
    engine_.runtime().after(delayMs, [this, name](const tessel::TimerEvent&) { play(name); }, &life_);
}

void Sound::setVolumes(double volume) {
    auto& audio = engine_.platform().audio();
    for (int channel = 1; channel <= kChannels; ++channel) audio.setVolume(channel, volume);
}

void Sound::soundOn() {
    store_.set("sound", true);
    setVolumes(1);
}

void Sound::soundOff() {
    store_.set("sound", false);
    setVolumes(0);
}

bool Sound::getSound() const {
    // A stored value that is not a boolean counts as on, and checkSound then overwrites it with
    // true.
    auto v = store_.get("sound", true);
    return v.is_boolean() ? v.get<bool>() : true;
}

void Sound::checkSound() {
    if (getSound()) {
        soundOn();
    } else {
        soundOff();
    }
}

}  // namespace wickora
