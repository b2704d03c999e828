#include "platform/gtk/SdlAudio.h"

#include <cmath>

namespace tessel::gtk {

namespace {
constexpr double kSilentSoundMs = 1000;  // nominal length of a sound nothing can decode

int mixVolume(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * MIX_MAX_VOLUME)); }
}  // namespace

SdlAudio::SdlAudio(Runtime& runtime, const Directories& dirs, std::function<void(const std::string&)> log)
    : runtime_(runtime), dirs_(dirs), log_(std::move(log)) {
    runtime_.addPollable(this);
}

SdlAudio::~SdlAudio() {
    runtime_.removePollable(this);
    if (decoding_.valid()) decoding_.wait();
    if (mixer_) {
        sdl_.haltChannel(-1);
        for (auto& [id, s] : sounds_)
            if (s.chunk) sdl_.freeChunk(s.chunk);
        sdl_.closeAudio();
        sdl_.quit();
        sdl_.quitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudio::open() {
    if (!driver_.empty()) return;
    std::string error;
    if (!sdl_.open(error)) {
        driver_ = "silent";
        if (log_) log_("audio: " + error + "; sounds play silently");
        return;
    }
    sdl_.init(MIX_INIT_MP3 | MIX_INIT_OGG);
    // The machine's sound device first, then SDL's dummy output that plays into nothing.
    for (const char* drv : {static_cast<const char*>(nullptr), "dummy"}) {
        if (sdl_.wasInit(SDL_INIT_AUDIO) == 0 && sdl_.initSubSystem(SDL_INIT_AUDIO) != 0) continue;
        if (drv) {
            sdl_.audioQuit();
            if (sdl_.audioInit(drv) != 0) continue;
        }
        if (sdl_.openAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) {
            sdl_.allocateChannels(kChannels);
            mixer_ = true;
            driver_ = drv ? drv : "sdl";
            return;
        }
    }
    sdl_.quitSubSystem(SDL_INIT_AUDIO);
    driver_ = "silent";
}

SoundId SdlAudio::loadSound(const std::string& file, BaseDir baseDir) {
    auto path = dirs_.resolve(file, baseDir);
    if (!path || !std::filesystem::exists(*path)) return SoundId{};
    Sound& s = sounds_[++lastSound_];  // map nodes stay put, so the worker may hold a pointer
    s.path = path->string();
    // The worker starts once the loop runs again: the sounds asked for at start-up go together.
    if (undecoded_.empty()) runtime_.defer([this] { startDecoding(); }, &life_);
    undecoded_.push_back(&s);
    return SoundId{lastSound_};
}

void SdlAudio::startDecoding() {
    settle();
    if (undecoded_.empty()) return;
    decodingNow_ = std::move(undecoded_);
    undecoded_.clear();
    decoding_ = std::async(std::launch::async, [this, sounds = decodingNow_] { decode(sounds); });
}

void SdlAudio::decode(const std::vector<Sound*>& sounds) {
    open();
    for (Sound* s : sounds) {
        if (!mixer_) {
            s->durationMs = kSilentSoundMs;
            continue;
        }
        s->chunk = sdl_.loadWav(s->path.c_str());
        if (!s->chunk) {
            s->undecodable = true;
            continue;
        }
        int freq = 0, channels = 0;
        Uint16 format = 0;
        if (sdl_.querySpec(&freq, &format, &channels) && freq > 0 && channels > 0) {
            const double frameBytes = (SDL_AUDIO_BITSIZE(format) / 8.0) * channels;
            s->durationMs = s->chunk->alen / frameBytes / freq * 1000.0;
        }
    }
}

void SdlAudio::settle() {
    // Sounds asked for but not yet handed over are decoded now, where they are needed.
    if (!undecoded_.empty() && !decoding_.valid()) {
        decodingNow_ = std::move(undecoded_);
        undecoded_.clear();
        decode(decodingNow_);
    } else if (decoding_.valid()) {
        decoding_.get();
    } else {
        return;
    }
    for (Sound* s : decodingNow_)
        if (s->undecodable && log_) log_("audio: cannot decode " + s->path);
    decodingNow_.clear();
    if (!undecoded_.empty()) settle();
}

int SdlAudio::findFreeChannel() const {
    for (int c = 1; c <= kChannels; ++c)
        if (!channels_[static_cast<std::size_t>(c)].active) return c;
    return 0;
}

int SdlAudio::play(SoundId sound, PlayOptions options) {
    settle();
    auto it = sounds_.find(sound.value);
    if (it == sounds_.end() || it->second.undecodable) return 0;
    int c = options.channel == 0 ? findFreeChannel() : options.channel;
    if (!valid(c)) return 0;
    if (channels_[static_cast<std::size_t>(c)].active) finish(c, false);  // what played there stops
    Channel& ch = channels_[static_cast<std::size_t>(c)];
    if (mixer_) {
        sdl_.volume(c - 1, mixVolume(ch.volume));
        if (sdl_.playChannel(c - 1, it->second.chunk, options.loops) < 0) return 0;
    } else {
        ch.endsAtMs = options.loops < 0 ? -1 : runtime_.nowMs() + it->second.durationMs * (options.loops + 1);
    }
    ch.active = true;
    ch.paused = false;
    ch.onComplete = std::move(options.onComplete);
    return c;
}

void SdlAudio::finish(int c, bool completed) {
    Channel& ch = channels_[static_cast<std::size_t>(c)];
    if (!ch.active) return;
    if (mixer_ && !completed) sdl_.haltChannel(c - 1);
    ch.active = false;
    ch.paused = false;
    if (auto fn = std::move(ch.onComplete)) {
        ch.onComplete = nullptr;
        runtime_.defer([fn = std::move(fn), completed] { fn(completed); }, &life_);
    }
}

void SdlAudio::stop(int channel) {
    settle();
    if (channel == 0) {
        for (int c = 1; c <= kChannels; ++c) finish(c, false);
    } else if (valid(channel)) {
        finish(channel, false);
    }
}

void SdlAudio::pause(int channel) {
    settle();
    for (int c = 1; c <= kChannels; ++c) {
        if ((channel != 0 && c != channel) || !channels_[static_cast<std::size_t>(c)].active) continue;
        Channel& ch = channels_[static_cast<std::size_t>(c)];
        if (ch.paused) continue;
        ch.paused = true;
        if (mixer_) sdl_.pause(c - 1);
        if (!mixer_ && ch.endsAtMs >= 0) ch.endsAtMs -= runtime_.nowMs();  // kept as the time left
    }
}

void SdlAudio::resume(int channel) {
    settle();
    for (int c = 1; c <= kChannels; ++c) {
        if ((channel != 0 && c != channel) || !channels_[static_cast<std::size_t>(c)].active) continue;
        Channel& ch = channels_[static_cast<std::size_t>(c)];
        if (!ch.paused) continue;
        ch.paused = false;
        if (mixer_) sdl_.resume(c - 1);
        if (!mixer_ && ch.endsAtMs >= 0) ch.endsAtMs += runtime_.nowMs();
    }
}

void SdlAudio::setVolume(int channel, double v) {
    settle();
    v = std::clamp(v, 0.0, 1.0);
    if (channel == 0) {
        channels_[0].volume = v;
        if (mixer_) sdl_.masterVolume(mixVolume(v));
    } else if (valid(channel)) {
        channels_[static_cast<std::size_t>(channel)].volume = v;
        if (mixer_) sdl_.volume(channel - 1, mixVolume(v));
    }
}

double SdlAudio::volume(int channel) const {
    if (channel < 0 || channel > kChannels) return 0;
    return channels_[static_cast<std::size_t>(channel)].volume;
}

bool SdlAudio::isActive(int channel) const { return valid(channel) && channels_[static_cast<std::size_t>(channel)].active; }

bool SdlAudio::isPaused(int channel) const { return valid(channel) && channels_[static_cast<std::size_t>(channel)].paused; }

bool SdlAudio::poll() {
    // Only channels started by play(), which waited for the worker, are looked at.
    for (int c = 1; c <= kChannels; ++c) {
        Channel& ch = channels_[static_cast<std::size_t>(c)];
        if (!ch.active || ch.paused) continue;
        const bool ended = mixer_ ? sdl_.playing(c - 1) == 0 : (ch.endsAtMs >= 0 && runtime_.nowMs() >= ch.endsAtMs);
        if (ended) finish(c, true);
    }
    return false;
}

}  // namespace tessel::gtk
