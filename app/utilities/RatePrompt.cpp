#include "utilities/RatePrompt.h"

#include "App.h"

namespace wickora {

namespace {

constexpr int kRateUs = 1;
constexpr int kNeverRemind = 3;

void setAnswered(App& app) {
    // The store writes through at once, so the answer survives a restart.
    if (!app.engine.store(ratePrompt::kStore).set(ratePrompt::kKey, 1)) {
        app.engine.log("rate prompt: the answer could not be saved; the prompt may come again");
    }
}

}  // namespace

bool ratePrompt::isAnswered(App& app) {
    Json value = app.engine.store(kStore).get(kKey, 0);
    return value.is_number() && value.get<double>() == 1;
}

void rate(App& app) {
    // The pop-up leads to the app's page in the store of this device.
    const std::string& storeAppId = app.device.isAndroid ? app.settings.androidPackageName : app.settings.iosStoreId;
    app.engine.platform().nativeUI().showRatePopup(storeAppId);
    setAnswered(app);
}

void rateWithPop(App& app) {
    if (ratePrompt::isAnswered(app)) return;
    app.utility.showAlert("Wickora", std::string(ratePrompt::kQuestion), {"Rate Us", "Remind Later", "Never Remind"},
                          [&app](const tessel::AlertEvent& e) {
                              if (e.action != tessel::AlertEvent::Action::Clicked) return;
                              if (e.index == kRateUs) {
                                  rate(app);
                              } else if (e.index == kNeverRemind) {
                                  setAnswered(app);
                              }
                          });
}

}  // namespace wickora
