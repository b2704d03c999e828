#pragma once
// SDL2 and SDL2_mixer, opened when the first sound loads rather than linked: with their codec
// and sound-server libraries they add a good part of the simulator's launch time. The functions
// are typed from SDL's own headers.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gmodule.h>

#include <string>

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
        if (mixer_) return true;
        GModule* sdl = g_module_open("libSDL2-2.0.so.0", G_MODULE_BIND_LAZY);
        GModule* mix = sdl ? g_module_open("libSDL2_mixer-2.0.so.0", G_MODULE_BIND_LAZY) : nullptr;
        if (!mix) {
            error = std::string("SDL2_mixer could not be loaded: ") + g_module_error();
            if (sdl) g_module_close(sdl);
            return false;
        }
        bool ok = true;
        auto get = [&](GModule* m, const char* name, auto& fn) {
            gpointer p = nullptr;
            ok = ok && g_module_symbol(m, name, &p) && p;
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
        };
        get(sdl, "SDL_WasInit", wasInit);
        get(sdl, "SDL_InitSubSystem", initSubSystem);
        get(sdl, "SDL_QuitSubSystem", quitSubSystem);
        get(sdl, "SDL_AudioInit", audioInit);
        get(sdl, "SDL_AudioQuit", audioQuit);
        get(mix, "Mix_Init", init);
        get(mix, "Mix_Quit", quit);
        get(mix, "Mix_OpenAudio", openAudio);
        get(mix, "Mix_CloseAudio", closeAudio);
        get(mix, "Mix_AllocateChannels", allocateChannels);
        get(mix, "Mix_LoadWAV", loadWav);
        get(mix, "Mix_FreeChunk", freeChunk);
        get(mix, "Mix_QuerySpec", querySpec);
        get(mix, "Mix_PlayChannel", playChannel);
        get(mix, "Mix_HaltChannel", haltChannel);
        get(mix, "Mix_Pause", pause);
        get(mix, "Mix_Resume", resume);
        get(mix, "Mix_Volume", volume);
        get(mix, "Mix_MasterVolume", masterVolume);
        get(mix, "Mix_Playing", playing);
        if (!ok) {
            error = "SDL2_mixer lacks a function the simulator needs";
            g_module_close(mix);
            g_module_close(sdl);
            return false;
        }
        // The audio thread may still be winding down at exit: never unload.
        g_module_make_resident(sdl);
        g_module_make_resident(mix);
        mixer_ = mix;
        return true;
    }

private:
    GModule* mixer_ = nullptr;
};

}  // namespace tessel::gtk
