/*
 * Collects a user name and password in two native text fields and sends them to log in. The button
 * and the Done key both end in send(), which validates, locks the input through allowSending_ and
 * passes the reply to handOver_. The fields are not part of the view, so this code shows, hides
 * and removes them itself: the button handler hides them, and a failed check, the closed reset
 * overlay or the hand-over brings them back. dismissArea_ takes taps only while a field is being
 * edited.
 */
#include "SignIn.h"

#include "App.h"
#include "display/Image.h"
#include "utilities/ForgotPassword.h"
#include "utilities/LoginButtonsHandler.h"
#include "utilities/TransparentButton.h"

namespace wickora {

// Both texts are trimmed before the checks, so " bob " passes as "bob" while "bo b" is refused.
// The user name is checked first, and one message comes back even if both texts are wrong.
std::optional<std::string> validateSignIn(const std::string& username, const std::string& password) {
    const std::string user = trimString(username);
    const std::string pass = trimString(password);
    if (user.empty()) return "All fields are mandatory.Please enter a username";
    if (isSpaceInStr(user)) return "Username should not cantains the spaces";
    if (pass.empty()) return "All fields are mandatory. Please enter a password";
    if (isSpaceInStr(pass)) return "Password should not cantains the spaces";
    return std::nullopt;
}

SignIn::SignIn(App& app)
    : app_(app),
      handOver_(std::make_unique<DeviceHandOver>(
          app, HandOverOptions{.nextScene = "MenuScene", .defaultPhotoTag = 1, .showFields = [this] { showFields(true); }})) {}

void SignIn::create(const tessel::SceneEvent&) {
    // A simulator has no push service of its own: its test token is registered here.
    if (app_.device.isSimulator && !app_.settings.simulatorPushToken.empty()) app_.notification.remoteRegistration();
    auto& dirs = app_.engine.directories();
    for (const char* file : {"assets/images/bg.png", "assets/images/LoginScene/login_bg.png"}) {
        auto& picture = view().add<tessel::Image>(dirs, file, tessel::BaseDir::Resource, app_._W, app_._H);
        picture.setPosition(app_._w, app_._h);
    }
    // Behind the form: a tap beside the fields puts the keyboard away.
    dismissArea_ = &view().add<tessel::Rect>(app_._W, app_._H);
    dismissArea_->setPosition(app_._w, app_._h);
    dismissArea_->setAlpha(0);
    // While switched off it returns false and leaves the touch to others; while on it claims every
    // phase but acts only on Ended.
    dismissArea_->addTouchListener([this](const tessel::TouchEvent& e) {
        if (!dismissArea_->isHitTestable()) return false;
        if (e.phase == tessel::TouchPhase::Ended) removeFocus();
        return true;
    });
    setDismissable(false);

    auto& logo = view().add<tessel::Image>(dirs, "assets/images/splash_logo.png", tessel::BaseDir::Resource, 215, 157);
    logo.setPosition(app_._w, 37 + 8 + 157 / 2.0);

    // The rows follow from the logo's bottom at 37 + 8 + 157 = 202: fields at 232 and 269.5,
    // button at 322.5, link at 358.5.
    const double firstY = 37 + 8 + 157 + 30;
    const double secondY = firstY + 1.5 * kFrameHeight;
    username_ = makeField(firstY, "username", "Username");
    username_->setReturnKey(tessel::ReturnKey::Next);
    password_ = makeField(secondY, "password", "Password");
    password_->setSecure(true);
    password_->setReturnKey(tessel::ReturnKey::Done);

    // Shared by the button and the link's tap area; the target's id tells them apart, and anything
    // but "ForgotPassword" signs in.
    const auto release = [this](const ButtonEvent& e) {
        showFields(false);
        app_.SOUND.play("btnTap");
        if (e.target && e.target->id == "ForgotPassword") {
            showForgotPassword(app_, ForgotPasswordOptions{.callback = [this] { showFields(true); }});
        } else {
            send();
        }
        return true;
    };
    auto& button = app_.newButton.create(view(), NewButtonOptions{.id = "signin", .label = "Sign In", .width = 180,
                                                                  .height = 28, .onRelease = release});
    const double buttonY = secondY + kFrameHeight + 28;
    button.setPosition(app_._w, buttonY);
    auto& link = view().add<tessel::Text>("Forgot Password", tessel::TextStyle{.font = app_.FONT1, .fontSize = 14});
    link.setColor(tessel::Color::rgb255(59, 107, 180));
    link.setPosition(app_._w, buttonY + 36);
    const auto linkBounds = link.localBounds();
    auto& area = addTapArea(app_, view(), "ForgotPassword", linkBounds.xMax - linkBounds.xMin, 30, release);
    area.setPosition(app_._w, buttonY + 36);

    NavBarOptions bar;
    bar.title = "Sign In";
    bar.logoNotRequired = true;
    bar.button = NavBarButton{.id = "back", .onRelease = [this](const ButtonEvent&) {
                                  app_.engine.scenes().gotoScene(
                                      "LoginScene", tessel::SceneOptions{.effect = tessel::SceneEffect::Fade, .timeMs = 150});
                                  return true;
                              }};
    app_.navBarModule.create(view(), bar);
}

std::shared_ptr<tessel::TextField> SignIn::makeField(double y, const std::string& id, const std::string& placeholder) {
    auto& frame = view().add<TransparentButton>(app_, TransparentButtonOptions{.width = kFrameWidth, .height = kFrameHeight,
                                                                               .isButton = true});
    frame.setPosition(app_._w, y);
    auto field = app_.engine.platform().nativeUI().createTextField(app_._w, y, 275, 1.425 * kFrameHeight);
    field->id = id;
    field->setPlaceholder(placeholder);
    field->setFont(app_.FONT1, 14);
    field->setBackgroundVisible(false);
    field->setAlign(-1);
    // The field keeps its listener, so the listener captures a plain pointer; a shared one would
    // make the field own itself and never be freed.
    tessel::TextField* raw = field.get();
    field->setListener([this, raw](const tessel::TextInputEvent& e) { onInput(*raw, e); });
    return field;
}

void SignIn::onInput(tessel::TextField& field, const tessel::TextInputEvent& e) {
    using Phase = tessel::TextInputEvent::Phase;
    // While a login is under way, an input event just drops the focus.
    if (!allowSending_) return removeFocus();
    // Runs for both fields and on every phase. password_ is still null while the user name field
    // is being made; a space inside the password survives the trim and is left to validateSignIn.
    if (password_ && password_->text().find(' ') != std::string::npos) password_->setText(trimString(password_->text()));
    switch (e.phase) {
        case Phase::Began: setDismissable(true); break;
        case Phase::Ended: setDismissable(false); break;
        case Phase::Submitted:
            setDismissable(false);
            if (&field == username_.get()) {
                app_.engine.platform().nativeUI().setKeyboardFocus(password_.get());
            } else {
                // Sending waits 100 ms after the Done key; the timer is tied to the scene's
                // lifetime().
                app_.engine.runtime().after(kSendDelayMs, [this](const tessel::TimerEvent&) { send(); }, &lifetime());
            }
            break;
        case Phase::Editing: break;
    }
}

void SignIn::send() {
    removeFocus();
    const std::string user = username_ ? username_->text() : "";
    const std::string pass = password_ ? password_->text() : "";
    if (auto problem = validateSignIn(user, pass)) {
        app_.utility.showAlert("Wickora", *problem, {"OK"});
        showFields(true);
        return;
    }
    // Locked only after the checks pass, since only the login reply unlocks it.
    allowSending_ = false;
    app_.activityIndicator.play({.enableText = true, .text = "Signing in"});
    app_.parse.loginUser(Json{{"username", trimString(user)}, {"password", trimString(pass)}},
                         [this, alive = std::weak_ptr<int>(alive_)](const Json& record) {
                             if (alive.expired()) return;  // the player has left the screen
                             app_.activityIndicator.stop();
                             allowSending_ = true;
                             handOver_->complete(record);
                         });
}

void SignIn::showFields(bool on) {
    if (username_) username_->setVisible(on);
    if (password_) password_->setVisible(on);
}

void SignIn::removeFocus() {
    app_.engine.platform().nativeUI().setKeyboardFocus(nullptr);
    setDismissable(false);
}

void SignIn::setDismissable(bool on) {
    if (dismissArea_) dismissArea_->setHitTestable(on);
}

// Acts as the screen starts to go, not after. Resetting the pointers makes showFields, onInput and
// send fall back on their null checks.
void SignIn::hide(const tessel::SceneEvent& event) {
    if (event.phase != tessel::SceneEvent::Phase::Will) return;
    for (auto* field : {&username_, &password_}) {
        if (*field) (*field)->remove();
        field->reset();
    }
}

}  // namespace wickora
