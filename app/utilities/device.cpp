/*
 * Sorts the device into flags by model name prefix and screen shape: names starting with "iP"
 * count as Apple, and whatever is left counts as Android.
 */
#include "utilities/device.h"

namespace wickora {

namespace {
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
}  // namespace

Device detectDevice(const tessel::DeviceFacts& facts) {
    Device d;
    d.isSimulator = facts.environment == "simulator";
    // A width of zero gives not tall; 640 x 960 is exactly 1.5 and not tall, while 640 x 1136
    // gives 1.775 and is.
    d.isTall = facts.pixelWidth > 0 &&
               static_cast<double>(facts.pixelHeight) / facts.pixelWidth > 1.5;
    const std::string& model = facts.model;
    if (startsWith(model, "iP")) {
        d.isApple = true;
        if (startsWith(model, "iPad")) {
            d.is_iPad = true;
            d.keyboardHeight = 107;
        }
    } else {
        d.isAndroid = true;
        // Stands unless a Kindle or Nook match below clears it.
        d.isGoogle = true;
        if (model == "Kindle Fire" || model == "WFJWI" || startsWith(model, "KF")) {
            d.isKindleFire = true;
            d.isGoogle = false;
        }
        if (startsWith(model, "Nook") || startsWith(model, "BNRV")) {
            d.isNook = true;
            d.isGoogle = false;
        }
    }
    return d;
}

}  // namespace wickora
