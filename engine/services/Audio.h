#pragma once
// Sounds on numbered channels (1-based). Playing on a channel stops what played there before.
#include <functional>
#include <memory>
#include <string>

#include "storage/Directories.h"

namespace tessel {

struct SoundId {
    int value = 0;  // 0: not loaded
    explicit operator bool() const { return value != 0; }
};

struct PlayOptions {
    int channel = 0;  // 0: the first free channel
    int loops = 0;    // extra repeats; -1 without end
    std::function<void(bool completed)> onComplete;  // completed false when stopped
};

class Audio {
public:
    virtual ~Audio() = default;
    static constexpr int kChannels = 32;
    virtual SoundId loadSound(const std::string& file, BaseDir baseDir = BaseDir::Resource) = 0;
    // Returns the channel played on, or 0 when it could not play.
    virtual int play(SoundId sound, PlayOptions options = {}) = 0;
    virtual void stop(int channel) = 0;  // 0: all channels
    virtual void pause(int channel) = 0;
    virtual void resume(int channel) = 0;
    virtual void setVolume(int channel, double volume) = 0;  // 0..1
    virtual double volume(int channel) const = 0;
    virtual bool isActive(int channel) const = 0;  // playing or paused
    virtual bool isPaused(int channel) const = 0;
    virtual int findFreeChannel() const = 0;
};

}  // namespace tessel
