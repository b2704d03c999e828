#include "utilities/ActivityIndicator.h"

#include "App.h"

namespace wickora {

void BusyIndicator::play(const BusyPlayOptions& options) {
    stop();
    isPlaying = true;
    captionShown_ = options.enableText;
    if (options.enableText) text_ = options.text;
    app_.engine.platform().nativeUI().setActivityIndicator(true);
}

void BusyIndicator::stop() {
    if (!isPlaying) return;
    isPlaying = false;
    captionShown_ = false;
    app_.engine.platform().nativeUI().setActivityIndicator(false);
}

}  // namespace wickora
