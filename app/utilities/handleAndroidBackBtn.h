#pragma once
// The app-wide hardware-key handler (Android): the back key runs the action the current screen
// set in _globalBackButton; keys the app does not take go on to the system.
#include <functional>

#include "core/Lifetime.h"
#include "services/Services.h"

namespace wickora {

using BackAction = std::function<void()>;

// Answers whether the app consumed the key; runs the back action on a released back key.
bool handleHardwareKey(const tessel::KeyEvent& key, const BackAction& globalBackButton);

class HandleAndroidBackBtn {
public:
    // Reads the action at the moment the key is released, so later changes are seen.
    HandleAndroidBackBtn(tessel::AppEvents& events, const BackAction& globalBackButton);
    HandleAndroidBackBtn(const HandleAndroidBackBtn&) = delete;
    HandleAndroidBackBtn& operator=(const HandleAndroidBackBtn&) = delete;

private:
    tessel::Lifetime life_;  // the key listener goes with the handler
};

}  // namespace wickora
