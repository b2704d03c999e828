/*
 * Implements the shared helpers that lean on the app's services: the "data" store, fonts, scenes,
 * file copies, alerts, request failures and the global error handler. Alerts from showAlert, the
 * offline report and runtime errors all end in the app's alertHandler, and failures are also
 * written to the engine's log. Tutorial prompts are held weakly and removed together by
 * clearTutorial.
 */
#include "utilities/utilities.h"

#include "App.h"
#include "utilities/records.h"

namespace wickora {

Utilities::Utilities(App& app)
    : facebookHandler(app, app.settings.facebookAppId),
      twitterHandler(app, TwitterKeys{app.settings.twitterConsumerKey, app.settings.twitterConsumerSecret,
                                 app.settings.twitterCallbackUrl, app.settings.twitterUrl}),
      app_(app),
      store_(app.engine.store("data")) {
    // Each missing key gets its default on its own, so a store that lost one keeps the other.
    if (!store_.has("ratus")) store_.set("ratus", 0);
    if (!store_.has("moreApps")) store_.set("moreApps", Json::array());
}

void Utilities::log(const std::string& line) const { app_.engine.log(line); }

// The simulator test comes first and gives the first name twice, whatever the device type. Android
// keeps the order given and other devices get it reversed: the defaults become "Ebrima Nagreta",
// "Ebrima".
std::pair<std::string, std::string> Utilities::setCustomFonts(const std::string& font1,
                                                              const std::string& font2) const {
    if (app_.device.isSimulator) return {font1, font1};
    if (app_.device.isAndroid) return {font1, font2};
    return {font2, font1};
}

void Utilities::setMoreApps(const Json& list) { store_.set("moreApps", list); }

Json Utilities::getMoreApps() const { return store_.get("moreApps", Json::array()); }

void Utilities::gotoMenu(const Json& params) {
    app_.engine.scenes().gotoScene(
        "MenuScene", tessel::SceneOptions{.effect = tessel::SceneEffect::Fade, .timeMs = 150, .params = params});
}

double Utilities::textFieldHeightMargine(std::optional<double> height, std::optional<double> offset) const {
    return wickora::textFieldHeightMargine(height, offset, app_.device.isAndroid);
}

// The pair is the opponent's key followed by the user's own. If the user is player 2, the opponent
// is "player1"; without a user id the user is taken as player 1.
std::pair<std::string, std::string> Utilities::getOpponentName(const std::string& player2Id) const {
    auto own = app_.parse.getUserId();
    if (own && *own == player2Id) return {"player1", "player2"};
    return {"player2", "player1"};
}

// The whole file is read into memory before it is written. Each failure ends the copy with a log
// line and without calling onComplete, so a caller learns of success only.
void Utilities::copyFile(const CopyFileOptions& o) {
    const auto& dirs = app_.engine.directories();
    if (!tessel::files::exists(dirs, o.srcName, o.srcPath)) {
        log("copyFile: the source file " + o.srcName + " does not exist");
        return;
    }
    auto bytes = tessel::files::read(dirs, o.srcName, o.srcPath);
    if (!bytes) {
        log("copyFile: could not read " + o.srcName);
        return;
    }
    if (!tessel::files::write(dirs, o.dstName, o.dstPath, *bytes)) {
        log("copyFile: could not write " + o.dstName);
        return;
    }
    if (o.onComplete) {
        o.onComplete();
    } else {
        log("copyFile: copied " + o.srcName + " to " + o.dstName);
    }
}

void Utilities::showAlert(const std::optional<std::string>& title, const std::optional<std::string>& message,
                          std::vector<std::string> buttons, tessel::AlertListener listener,
                          const tessel::Lifetime* owner) {
    // With both texts the given title is not shown; its presence only selects this branch, where
    // the listener and owner are passed on. With one text both are dropped.
    if (title && message) {
        if (buttons.empty()) buttons = {"Ok"};
        if (!listener) {
            listener = [this](const tessel::AlertEvent& e) {
                log("alert closed with button " + std::to_string(e.index));
            };
        }
        app_.alertHandler.showAlert("Wickora", *message, buttons, std::move(listener), owner);
        return;
    }
    std::string text = title ? *title : message ? *message : "message is not provided";
    if (buttons.empty()) buttons = {"Ok"};
    app_.alertHandler.showAlert("Wickora", text, buttons);
}

// A null record, or one without a numeric code, counts as code 1 and is only logged. {"code": -1}
// shows the offline alert, while {"code": 101, "error": "x"} writes a log line and shows nothing.
void Utilities::showOffLineAndReqTimeOut(const Json* record) {
    int code = 1;
    // The tests must stay in this order: at() throws when the key is missing, and contains() is
    // asked only of an object.
    if (record && record->is_object() && record->contains("code") && record->at("code").is_number()) {
        code = records::intOf(record->at("code")).value_or(1);
    }
    if (code == -1) {
        showAlert("Wickora", std::string(kOfflineMessage), {"Ok"});
        return;
    }
    std::string error = record && record->is_object() && record->contains("error") && record->at("error").is_string()
                            ? record->at("error").get<std::string>()
                            : std::string("no error text");
    log("request failed (code " + std::to_string(code) + "): " + error);
}

void Utilities::enableRuntimeError(bool alertOn) {
    auto& runtime = app_.engine.runtime();
    // Dropping the earlier handler lets this be called again to change alertOn without each error
    // being reported twice.
    if (errorListener_) runtime.onUnhandledError.disconnect(*errorListener_);
    errorListener_ = runtime.onUnhandledError.connect([this, alertOn](const tessel::UnhandledError& e) {
        log("runtime error: " + e.message);
        if (alertOn) app_.alertHandler.showAlert("Wickora", e.message, {"OK"});
        app_.engine.platform().analytics().logEvent("Crash_Or_Error", {{"errorMessage", e.message}});
    }, &life_);
}

// Only a weak pointer is stored, so the list does not keep a prompt alive after its screen has
// gone.
void Utilities::addToTutorial(const std::shared_ptr<tessel::DisplayObject>& prompt) {
    if (prompt) tutorialList_.push_back(prompt);
}

void Utilities::clearTutorial() {
    // The list is emptied before any prompt is removed, so code that runs during a removal can add
    // prompts without disturbing this loop. The clear() is needed because a moved-from vector has
    // no guaranteed content.
    auto prompts = std::move(tutorialList_);
    tutorialList_.clear();
    for (auto& weak : prompts) {
        if (auto p = weak.lock()) p->removeSelf();
    }
}

}  // namespace wickora
