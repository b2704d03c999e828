#pragma once
// Audio on numbered channels through SDL2_mixer (MP3, WAV, OGG). The device opens on first use;
// when no sound device answers (a build machine), SDL's dummy driver plays in real time into
// nothing, and when even that fails the channels only keep time, so the app behaves the same.
//
// Ends of sounds are noticed by polling each channel on the event loop (SDL's finished callback
// runs on its audio thread and carries no context).
//
// Opening the device and decoding take a good while, so loadSound only checks that the file is
// there; once the platform allows it (after the window's first frame) a worker opens the device
// and decodes what was asked for, handing the chunks to the loop. A sound played before its chunk
// is there starts once it is (paused, stopped or turned down in between as asked); one that
// cannot be decoded ends at once, not completed.
#include <array>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "core/Runtime.h"
#include "platform/gtk/SdlLibrary.h"
#include "services/Audio.h"
#include "storage/Directories.h"

namespace tessel::gtk {

class SdlAudio final : public Audio, public Pollable {
public:
    SdlAudio(Runtime& runtime, const Directories& dirs, std::function<void(const std::string&)> log);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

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

    bool poll() override;
    // From now on sounds asked for are decoded on a worker, those asked for until now first.
    void allowDecoding();
    // "sdl", "dummy" or "silent" once opened; "" before the first sound was asked for.
    const std::string& driver() {
        settle();
        return driver_;
    }

private:
    struct Sound {
        std::string path;
        Mix_Chunk* chunk = nullptr;
        double durationMs = 1000;
        bool undecodable = false;
        bool ready = false;  // decoded (or found undecodable); set on the loop
    };
    struct Channel {
        bool active = false, paused = false;
        double volume = 1;
        double endsAtMs = -1;  // silent mode: when the sound ends, or while paused the time left (-1: loops without end)
        int loops = 0;
        std::function<void(bool)> onComplete;
        Sound* pending = nullptr;  // played before the worker handed its chunk over
    };
    void open();
    void startDecoding();
    // Takes what the worker made, when it is done (or waiting for it), and starts the channels
    // that wait for it.
    void collect(bool wait);
    // collect(true), and decodes on the spot what no worker took yet.
    void settle();
    void startPending();
    void start(int channel);
    // On the worker: opens the device and decodes the sounds handed to it.
    void decode(const std::vector<Sound*>& sounds);
    bool valid(int channel) const { return channel >= 1 && channel <= kChannels; }
    void finish(int channel, bool completed);

    Runtime& runtime_;
    const Directories& dirs_;
    std::function<void(const std::string&)> log_;
    SdlLibrary sdl_;
    std::string driver_;
    bool mixer_ = false;  // SDL_mixer is playing (sdl or dummy)
    std::array<Channel, kChannels + 1> channels_{};  // 1-based; [0] is the master volume
    std::map<int, Sound> sounds_;
    int lastSound_ = 0;
    std::vector<Sound*> undecoded_;  // asked for, not yet handed to a worker
    std::future<void> decoding_;     // the worker, while it runs
    std::vector<Sound*> decodingNow_;
    bool decodingAllowed_ = false;
    bool deviceKnown_ = false;  // the first worker ended: mixer_ and driver_ may be read
    Lifetime life_;
};

}  // namespace tessel::gtk
