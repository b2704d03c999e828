#include "utilities/handleAndroidBackBtn.h"

namespace wickora {

bool handleHardwareKey(const tessel::KeyEvent& key, const BackAction& globalBackButton) {
    const bool up = key.phase == tessel::KeyEvent::Phase::Up;
    if (key.keyName == "back") {
        if (!up) return true;
        if (!globalBackButton) return false;  // nothing set: the system leaves the app
        // Copied first: the action may clear or replace the global while it runs.
        BackAction action = globalBackButton;
        action();
        return true;
    }
    if (key.keyName == "volumeUp" || key.keyName == "volumeDown") return up;
    return true;
}

HandleAndroidBackBtn::HandleAndroidBackBtn(tessel::AppEvents& events, const BackAction& globalBackButton) {
    events.key.connect(
        [&globalBackButton](const tessel::KeyEvent& key) { return handleHardwareKey(key, globalBackButton); }, &life_);
}

}  // namespace wickora
