/*
 * Maps numbered channels onto SDL_mixer and decodes sounds in batches away from the loop. A sound
 * goes from undecoded_ to decodingNow_, is filled in by decode, and becomes ready when collect
 * runs on the loop. Until then the loop leaves its chunk alone, and a channel playing it stays
 * pending. The mixer_ flag is written during decoding, so loop code reads it only once
 * deviceKnown_ is set or a channel has really started. Channel c here is mixer channel c - 1, and
 * every end of a sound goes through finish.
 */
#include "platform/gtk/SdlAudio.h"

#include <cmath>

namespace tessel::gtk {

namespace {
constexpr double kSilentSoundMs = 1000;  // nominal length of a sound nothing can decode

// Scales 0..1 to the mixer's 0..128, so 0.5 gives 64; values outside the range are clamped.
int mixVolume(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * MIX_MAX_VOLUME)); }
}  // namespace

SdlAudio::SdlAudio(Runtime& runtime, const Directories& dirs, std::function<void(const std::string&)> log)
    : runtime_(runtime), dirs_(dirs), log_(std::move(log)) {
    runtime_.addPollable(this);
}

SdlAudio::~SdlAudio() {
    runtime_.removePollable(this);
    // The worker uses sdl_ and the Sound entries, so it must end before either is torn down;
    // mixer_ is settled only after this wait.
    if (decoding_.valid()) decoding_.wait();
    if (mixer_) {
        // Playback stops before the chunks are freed, since the mixer reads from them while a
        // channel plays.
        sdl_.haltChannel(-1);
        for (auto& [id, s] : sounds_)
            if (s.chunk) sdl_.freeChunk(s.chunk);
        sdl_.closeAudio();
        sdl_.quit();
        sdl_.quitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudio::open() {
    // A non-empty driver name marks that opening was tried, "silent" included, so later batches do
    // not try again.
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
    // The worker starts once the loop runs again: the sounds asked for together go together.
    if (decodingAllowed_ && undecoded_.empty()) runtime_.defer([this] { startDecoding(); }, &life_);
    undecoded_.push_back(&s);
    return SoundId{lastSound_};
}

void SdlAudio::allowDecoding() {
    if (decodingAllowed_) return;
    decodingAllowed_ = true;
    startDecoding();
}

void SdlAudio::startDecoding() {
    // The future stays valid after the worker has ended, until collect takes it, so a new batch
    // cannot replace results not yet handed over.
    if (decoding_.valid() || undecoded_.empty()) return;  // the running worker's end starts the next
    // The loop keeps this list for collect, while the worker gets its own copy of the pointers.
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
            // Bytes per frame: 16-bit stereo gives 2 * 2 = 4, so 176400 bytes at 44100 Hz last
            // 1000 ms.
            const double frameBytes = (SDL_AUDIO_BITSIZE(format) / 8.0) * channels;
            s->durationMs = s->chunk->alen / frameBytes / freq * 1000.0;
        }
    }
}

void SdlAudio::collect(bool wait) {
    if (!decoding_.valid()) return;
    if (!wait && decoding_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    // Empties the future, which lets startDecoding launch the next worker, and makes the worker's
    // writes visible to the loop.
    decoding_.get();
    deviceKnown_ = true;
    for (Sound* s : decodingNow_) {
        s->ready = true;
        if (s->undecodable && log_) log_("audio: cannot decode " + s->path);
    }
    decodingNow_.clear();
    startPending();
    if (decodingAllowed_) startDecoding();
}

void SdlAudio::settle() {
    collect(/*wait=*/true);
    if (undecoded_.empty()) return;
    // No worker runs at this point, so decoding on this thread cannot collide with one. A
    // startDecoding still deferred by loadSound will find the list empty and do nothing.
    decodingNow_ = std::move(undecoded_);
    undecoded_.clear();
    decode(decodingNow_);
    deviceKnown_ = true;
    for (Sound* s : decodingNow_) {
        s->ready = true;
        if (s->undecodable && log_) log_("audio: cannot decode " + s->path);
    }
    decodingNow_.clear();
    startPending();
}

void SdlAudio::startPending() {
    for (int c = 1; c <= kChannels; ++c) {
        Channel& ch = channels_[static_cast<std::size_t>(c)];
        if (ch.active && ch.pending && ch.pending->ready) start(c);
    }
}

// Needs a channel whose pending sound is ready. Clearing pending marks the channel as started,
// which pause, resume, poll and finish rely on.
void SdlAudio::start(int c) {
    Channel& ch = channels_[static_cast<std::size_t>(c)];
    Sound& sound = *ch.pending;
    ch.pending = nullptr;
    if (sound.undecodable) return finish(c, false);
    if (mixer_) {
        // Volumes set before the device was known were only stored, so they are applied here
        // before the first sample plays.
        sdl_.masterVolume(mixVolume(channels_[0].volume));
        sdl_.volume(c - 1, mixVolume(ch.volume));
        if (sdl_.playChannel(c - 1, sound.chunk, ch.loops) < 0) return finish(c, false);
        if (ch.paused) sdl_.pause(c - 1);
    } else {
        // Loops count the repeats after the first play: 1000 ms with loops 2 lasts 3000 ms, so a
        // start at 5000 ends at 8000. Negative loops keep -1 and never end by themselves.
        ch.endsAtMs = ch.loops < 0 ? -1 : sound.durationMs * (ch.loops + 1);
        if (!ch.paused && ch.endsAtMs >= 0) ch.endsAtMs += runtime_.nowMs();  // paused: kept as the time left
    }
}

int SdlAudio::findFreeChannel() const {
    for (int c = 1; c <= kChannels; ++c)
        if (!channels_[static_cast<std::size_t>(c)].active) return c;
    return 0;
}

int SdlAudio::play(SoundId sound, PlayOptions options) {
    // Picks up a worker that has just ended, so its sounds can start at once instead of at the
    // next poll.
    collect(/*wait=*/false);
    auto it = sounds_.find(sound.value);
    if (it == sounds_.end() || (it->second.ready && it->second.undecodable)) return 0;
    // Channel 0 asks for any free one; when all are busy the search gives 0, which fails the check
    // below and is returned as "not played".
    int c = options.channel == 0 ? findFreeChannel() : options.channel;
    if (!valid(c)) return 0;
    if (channels_[static_cast<std::size_t>(c)].active) finish(c, false);  // what played there stops
    Channel& ch = channels_[static_cast<std::size_t>(c)];
    ch.active = true;
    ch.paused = false;
    ch.loops = options.loops;
    // Set after finish, which moves out the old callback; set earlier, the new one would be told
    // that its sound was stopped.
    ch.onComplete = std::move(options.onComplete);
    // A sound still waiting for the worker starts on the loop once its chunk is handed over.
    ch.pending = &it->second;
    if (it->second.ready) start(c);
    return c;
}

void SdlAudio::finish(int c, bool completed) {
    Channel& ch = channels_[static_cast<std::size_t>(c)];
    if (!ch.active) return;
    // Only a sound that was started and cut short needs halting: a pending one has not reached the
    // mixer and a completed one has already stopped.
    if (deviceKnown_ && mixer_ && !ch.pending && !completed) sdl_.haltChannel(c - 1);
    ch.active = false;
    ch.paused = false;
    ch.pending = nullptr;
    if (auto fn = std::move(ch.onComplete)) {
        ch.onComplete = nullptr;
        // Deferred, so a callback that plays or stops sounds does not run in the middle of the
        // channel loops here. Having been moved out, it is called at most once per play.
        runtime_.defer([fn = std::move(fn), completed] { fn(completed); }, &life_);
    }
}

void SdlAudio::stop(int channel) {
    if (channel == 0) {
        for (int c = 1; c <= kChannels; ++c) finish(c, false);
    } else if (valid(channel)) {
        finish(channel, false);
    }
}

void SdlAudio::pause(int channel) {
    for (int c = 1; c <= kChannels; ++c) {
        if ((channel != 0 && c != channel) || !channels_[static_cast<std::size_t>(c)].active) continue;
        Channel& ch = channels_[static_cast<std::size_t>(c)];
        if (ch.paused) continue;
        ch.paused = true;
        if (ch.pending) continue;  // starts paused
        if (mixer_) sdl_.pause(c - 1);
        // An end at 8000 paused at 6000 leaves 2000; resuming at 9000 makes it 11000.
        if (!mixer_ && ch.endsAtMs >= 0) ch.endsAtMs -= runtime_.nowMs();  // kept as the time left
    }
}

void SdlAudio::resume(int channel) {
    for (int c = 1; c <= kChannels; ++c) {
        if ((channel != 0 && c != channel) || !channels_[static_cast<std::size_t>(c)].active) continue;
        Channel& ch = channels_[static_cast<std::size_t>(c)];
        if (!ch.paused) continue;
        ch.paused = false;
        if (ch.pending) continue;
        if (mixer_) sdl_.resume(c - 1);
        if (!mixer_ && ch.endsAtMs >= 0) ch.endsAtMs += runtime_.nowMs();
    }
}

void SdlAudio::setVolume(int channel, double v) {
    v = std::clamp(v, 0.0, 1.0);
    // Before the device is open the volume is only kept; channels take it when they start.
    const bool live = deviceKnown_ && mixer_;
    if (channel == 0) {
        // The master volume is kept apart from the channels' own volumes, so changing it leaves
        // theirs as they were.
        channels_[0].volume = v;
        if (live) sdl_.masterVolume(mixVolume(v));
    } else if (valid(channel)) {
        channels_[static_cast<std::size_t>(channel)].volume = v;
        if (live) sdl_.volume(channel - 1, mixVolume(v));
    }
}

double SdlAudio::volume(int channel) const {
    if (channel < 0 || channel > kChannels) return 0;
    return channels_[static_cast<std::size_t>(channel)].volume;
}

bool SdlAudio::isActive(int channel) const { return valid(channel) && channels_[static_cast<std::size_t>(channel)].active; }

bool SdlAudio::isPaused(int channel) const { return valid(channel) && channels_[static_cast<std::size_t>(channel)].paused; }

bool SdlAudio::poll() {
    collect(/*wait=*/false);
    for (int c = 1; c <= kChannels; ++c) {
        Channel& ch = channels_[static_cast<std::size_t>(c)];
        // A paused channel holds time left rather than an end time, and a pending one has not
        // started, so neither may be tested for its end.
        if (!ch.active || ch.paused || ch.pending) continue;
        const bool ended = mixer_ ? sdl_.playing(c - 1) == 0 : (ch.endsAtMs >= 0 && runtime_.nowMs() >= ch.endsAtMs);
        if (ended) finish(c, true);
    }
    return false;
}

}  // namespace tessel::gtk
