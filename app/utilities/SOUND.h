#pragma once
// The sound module SOUND: the app's nine sounds by name on four fixed channels, and the
// persisted sound switch (store "soundData", key "sound") that mutes the channels without
// stopping them.
#include <map>
#include <string>

#include "Engine.h"

namespace wickora {

class Sound {
public:
    struct Entry {
        std::string file;
        int channel = 1;
        bool loops = false;
        tessel::SoundId id;
    };

    // Loads every sound and opens the switch's store (created with sound on when missing).
    explicit Sound(tessel::Engine& engine);
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    void play(const std::string& name);
    void stop(const std::string& name);
    void pause(const std::string& name);
    void resume(const std::string& name);
    int getChannel(const std::string& name) const;
    void playWithDelay(double delayMs, const std::string& name);

    void soundOn();
    void soundOff();
    bool getSound() const;
    void checkSound();

private:
    // Names outside the table are a programming fault: reported, never played.
    const Entry* find(const std::string& name) const;
    void setVolumes(double volume);

    tessel::Engine& engine_;
    tessel::KeyValueStore& store_;
    std::map<std::string, Entry> sounds_;
    tessel::Lifetime life_;
};

}  // namespace wickora
