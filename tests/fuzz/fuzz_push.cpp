// The push payload reader: any payload reaching the app (as the relay or the platform hands it
// over) is read or ignored, never a crash, whatever screen it finds.
#include <cstdint>
#include <string>

#include "FuzzApp.h"
#include "core/JsonRead.h"

using namespace wickora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    auto& f = fuzz::fuzzApp();
    f.app->parse.showErrors = false;
    f.harness.transport().setOffline(true);  // what the push starts ends at once
    auto payload = tessel::readJson(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    if (!payload) return 0;
    tessel::NotificationEvent e;
    e.type = data[0] & 1 ? tessel::NotificationEvent::Type::Remote : tessel::NotificationEvent::Type::Local;
    e.applicationState =
        data[0] & 2 ? tessel::NotificationEvent::State::Inactive : tessel::NotificationEvent::State::Active;
    if (payload->is_object()) {
        if (payload->contains("alert") && payload->at("alert").is_string()) e.alert = payload->at("alert");
        e.custom = payload->contains("custom") ? payload->at("custom") : *payload;
    } else {
        e.custom = *payload;
    }
    f.harness.platform().deliverPush(e);
    f.harness.advance(data[0] & 4 ? 400 : 50);
    // Answer what the push asked, as a player would, and start from the menu again now and then.
    for (int i = 0; i < 4 && f.harness.platform().pressAlertButton(data[0] & 8 ? 2 : 1); ++i) f.harness.advance(50);
    f.harness.transport().clearLog();
    return 0;
}
