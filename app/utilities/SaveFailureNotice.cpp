#include "utilities/SaveFailureNotice.h"

#include "utilities/ShowAlertHandler.h"

namespace wickora {

SaveFailureNotice::SaveFailureNotice(tessel::Engine& engine, ShowAlertHandler& alerts)
    : engine_(engine), alerts_(alerts) {
    listener_ = engine_.events().saveFailed.connect([this](const std::string& why) {
        engine_.log("could not save: " + why);
        if (told_) return;
        told_ = true;
        // Later on the loop: the write that failed may sit in the middle of a screen's work.
        engine_.runtime().defer([this] { alerts_.showAlert("Wickora", kMessage, {"OK"}); }, &life_);
    });
}

SaveFailureNotice::~SaveFailureNotice() { engine_.events().saveFailed.disconnect(listener_); }

}  // namespace wickora
