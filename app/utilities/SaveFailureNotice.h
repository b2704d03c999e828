#pragma once
// Tells the player, once per run, that the device could not save what the app stores (disk full
// or read-only). The app goes on with what it holds in memory; every failure is logged.
#include "Engine.h"
#include "core/Lifetime.h"

namespace wickora {

class ShowAlertHandler;

class SaveFailureNotice {
public:
    static constexpr const char* kMessage =
        "Your device could not save the game's data. Please free some space on it; until then, what you change "
        "now is kept only while the app runs.";

    SaveFailureNotice(tessel::Engine& engine, ShowAlertHandler& alerts);
    ~SaveFailureNotice();
    SaveFailureNotice(const SaveFailureNotice&) = delete;
    SaveFailureNotice& operator=(const SaveFailureNotice&) = delete;

private:
    tessel::Engine& engine_;
    ShowAlertHandler& alerts_;
    tessel::ListenerId listener_;
    bool told_ = false;
    tessel::Lifetime life_;
};

}  // namespace wickora
