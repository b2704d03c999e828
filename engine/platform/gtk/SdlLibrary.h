#pragma once
// SDL2 and SDL2_mixer, opened when the first sound loads rather than linked: with their codec
// and sound-server libraries they add a good part of the simulator's launch time. The functions
// are typed from SDL's own headers.
#include <SDL.h>
#include <SDL_mixer.h>

#include <string>

#include "core/SharedLibrary.h"

namespace tessel::gtk {

struct SdlLibrary {
    decltype(&SDL_WasInit) wasInit = nullptr;
    decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) quitSubSystem = nullptr;
    decltype(&SDL_AudioInit) audioInit = nullptr;
    decltype(&SDL_AudioQuit) audioQuit = nullptr;
    decltype(&Mix_Init) init = nullptr;
    decltype(&Mix_Quit) quit = nullptr;
    decltype(&Mix_OpenAudio) openAudio = nullptr;
    decltype(&Mix_CloseAudio) closeAudio = nullptr;
    decltype(&Mix_AllocateChannels) allocateChannels = nullptr;
    decltype(&Mix_LoadWAV) loadWav = nullptr;
    decltype(&Mix_FreeChunk) freeChunk = nullptr;
    decltype(&Mix_QuerySpec) querySpec = nullptr;
    decltype(&Mix_PlayChannel) playChannel = nullptr;
    decltype(&Mix_HaltChannel) haltChannel = nullptr;
    decltype(&Mix_Pause) pause = nullptr;
    decltype(&Mix_Resume) resume = nullptr;
    decltype(&Mix_Volume) volume = nullptr;
    decltype(&Mix_MasterVolume) masterVolume = nullptr;
    decltype(&Mix_Playing) playing = nullptr;

    // Opens both libraries once; false with the reason in `error` when either is missing.
    bool open(std::string& error) {
        if (open_) return true;
        // As GModule did: symbols lazily bound, and visible to the codecs SDL_mixer loads.
        SharedLibrary sdl("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_GLOBAL);
        if (!sdl.isOpen()) {
            error = "SDL2_mixer could not be loaded: " + sdl.error();
            return false;
        }
        SharedLibrary mix("libSDL2_mixer-2.0.so.0", RTLD_LAZY | RTLD_GLOBAL);
        if (!mix.isOpen()) {
            error = "SDL2_mixer could not be loaded: " + mix.error();
            sdl.close();
            return false;
        }
        sdl.bind("SDL_WasInit", wasInit);
        sdl.bind("SDL_InitSubSystem", initSubSystem);
        sdl.bind("SDL_QuitSubSystem", quitSubSystem);
        sdl.bind("SDL_AudioInit", audioInit);
        sdl.bind("SDL_AudioQuit", audioQuit);
        mix.bind("Mix_Init", init);
        mix.bind("Mix_Quit", quit);
        mix.bind("Mix_OpenAudio", openAudio);
        mix.bind("Mix_CloseAudio", closeAudio);
        mix.bind("Mix_AllocateChannels", allocateChannels);
        mix.bind("Mix_LoadWAV", loadWav);
        mix.bind("Mix_FreeChunk", freeChunk);
        mix.bind("Mix_QuerySpec", querySpec);
        mix.bind("Mix_PlayChannel", playChannel);
        mix.bind("Mix_HaltChannel", haltChannel);
        mix.bind("Mix_Pause", pause);
        mix.bind("Mix_Resume", resume);
        mix.bind("Mix_Volume", volume);
        mix.bind("Mix_MasterVolume", masterVolume);
        mix.bind("Mix_Playing", playing);
        if (!sdl.allBound() || !mix.allBound()) {
            error = "SDL2_mixer lacks a function the simulator needs";
            mix.close();
            sdl.close();
            return false;
        }
        open_ = true;  // and never closed: the audio thread may still be winding down at exit
        return true;
    }

private:
    bool open_ = false;
};

}  // namespace tessel::gtk
