#pragma once
// The device record: what kind of phone the app runs on, from its model name and screen.
#include <string>

#include "services/Services.h"

namespace wickora {

struct Device {
    bool isApple = false;
    bool isAndroid = false;
    bool isGoogle = false;
    bool isKindleFire = false;
    bool isNook = false;
    bool is_iPad = false;
    bool isTall = false;
    bool isSimulator = false;
    double keyboardHeight = 216;
};

Device detectDevice(const tessel::DeviceFacts& facts);

}  // namespace wickora
