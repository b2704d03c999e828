/*
 * Runs the reset overlay from opening to closing. showForgotPassword() registers a factory that
 * carries the options and shows the scene; create() builds the view and the native e-mail field;
 * done() checks the address and sends the request, and after success close() follows the alert.
 * One flag blocks a second request while the first is pending, another lets close() act once, and
 * alive_ lets late replies and alerts notice that the scene is gone. The native field is not part
 * of the view, so it has to be removed explicitly.
 */
#include "utilities/ForgotPassword.h"

#include "App.h"
#include "display/Image.h"
#include "utilities/InformationText.h"
#include "utilities/TransparentButton.h"

namespace wickora {

void ForgotPassword::create(const tessel::SceneEvent&) {
    // Cleared here so that close() works again if the view is created anew for the same scene.
    closed_ = false;
    auto& dirs = app_.engine.directories();
    for (const char* file : {"assets/images/bg.png", "assets/images/LoginScene/login_bg.png"}) {
        auto& picture = view().add<tessel::Image>(dirs, file, tessel::BaseDir::Resource, app_._W, app_._H);
        picture.setPosition(app_._w, app_._h);
    }
    InformationTextOptions info;
    info.heading = InformationTextPart{.text = "Forgot Password"};
    info.message = InformationTextPart{
        .text = "To reset your password, enter the email address you use to sign up for\nWickora.", .width = app_._W - 30};
    auto& block = view().add<InformationText>(app_, info);
    block.setY(-110);
    block.show(0);

    // The frame, the field and both buttons are placed from this height: Done is 50 below it and
    // Cancel 95.
    const double fieldY = app_._h;
    auto& frame = view().add<TransparentButton>(app_, TransparentButtonOptions{.width = 290, .height = 25, .isButton = true});
    frame.setPosition(app_._w, fieldY);
    // The field is 35.625 high against the frame's 25, and its own background is turned off below,
    // so the frame serves as the visible box.
    email_ = app_.engine.platform().nativeUI().createTextField(app_._w, fieldY, 275, 25 * 1.425);
    email_->id = "email";
    email_->setKeyboardType(tessel::KeyboardType::Email);
    email_->setFont(app_.FONT1, 14);
    email_->setBackgroundVisible(false);
    email_->setPlaceholder("Enter your email");
    email_->setText(options_.text);
    email_->setListener([this](const tessel::TextInputEvent& e) {
        // While a request is pending, the text must stay as it was sent, so an event only puts the
        // keyboard away.
        if (requesting_) return app_.engine.platform().nativeUI().setKeyboardFocus(nullptr);
        // The text is written back only when it holds a space, which spares the field a rewrite at
        // every keystroke.
        if (email_->text().find(' ') != std::string::npos) email_->setText(trimString(email_->text()));
        // Submitting from the keyboard only checks the address; sending is left to the Done
        // button.
        if (e.phase == tessel::TextInputEvent::Phase::Submitted) validate();
    });

    auto& doneButton = app_.newButton.create(view(), NewButtonOptions{.id = "done", .label = "Done", .width = 200,
                                                                      .onRelease = [this](const ButtonEvent&) {
                                                                          done();
                                                                          return true;
                                                                      }});
    doneButton.setPosition(app_._w, fieldY + 50);
    auto& cancel = app_.newButton.create(view(), NewButtonOptions{.id = "cancel", .label = "Cancel", .width = 200,
                                                                  .onRelease = [this](const ButtonEvent&) {
                                                                      // close() plays no sound, as it also runs after the
                                                                      // success alert, so the tap is sounded here; done()
                                                                      // sounds its own.
                                                                      app_.SOUND.play("btnTap");
                                                                      close();
                                                                      return true;
                                                                  }});
    cancel.setPosition(app_._w, fieldY + 50 + 45);

    // On top: a tap anywhere puts the keyboard away, and the touch goes on to what lies below.
    auto& dismiss = view().add<tessel::Rect>(app_._W, app_._H);
    dismiss.setPosition(app_._w, app_._h);
    dismiss.setAlpha(0);
    // The rectangle is invisible, so it has to be made hit-testable to receive touches.
    dismiss.setHitTestable(true);
    dismiss.addTouchListener([this](const tessel::TouchEvent& e) {
        if (e.phase == tessel::TouchPhase::Ended) app_.engine.platform().nativeUI().setKeyboardFocus(nullptr);
        return false;
    });
}

void ForgotPassword::alert(const std::string& message, std::function<void()> onClose) {
    // The weak pointer expires with the scene, so an alert closed later does not run an onClose
    // that refers to it.
    app_.alertHandler.showAlert("Alert", message, {"OK"}, [onClose, alive = std::weak_ptr<int>(alive_)](const tessel::AlertEvent&) {
        if (onClose && !alive.expired()) onClose();
    });
}

bool ForgotPassword::validate() {
    // close() and hide() reset the field, so a field already gone is treated like an empty one.
    if (!email_ || trimString(email_->text()).empty()) {
        alert(kEmpty);
        return false;
    }
    return true;
}

void ForgotPassword::done() {
    app_.SOUND.play("btnTap");
    if (!email_ || requesting_) return;
    // The field is hidden before the check and comes back if the check fails. With a valid address
    // it stays hidden during the request and returns only if that fails.
    email_->setVisible(false);
    app_.engine.platform().nativeUI().setKeyboardFocus(nullptr);
    if (!validate()) {
        email_->setVisible(true);
        return;
    }
    requesting_ = true;
    app_.activityIndicator.play({.enableText = true, .text = "Requesting..."});
    app_.parse.requestPassword(trimString(email_->text()), [this, alive = std::weak_ptr<int>(alive_)](const Json& r) {
        // This has to come before any use of a member, since the reply may arrive after the scene
        // is destroyed.
        if (alive.expired()) return;
        app_.activityIndicator.stop();
        requesting_ = false;
        if (isSuccess(r)) {
            if (email_) email_->setVisible(false);
            // The overlay stays up until the player has closed the alert.
            alert(kSent, [this] { close(); });
            return;
        }
        if (email_) email_->setVisible(true);
        // Code -1 means no connection and gets the fixed text; other failures show the backend's
        // own error, which is empty when the reply carries none.
        alert(r.value("code", 0) == -1 ? std::string(kOffline) : r.value("error", std::string()));
    });
}

void ForgotPassword::close() {
    // Cancel and the success alert can both lead here, and this keeps the caller's callback from
    // running twice.
    if (closed_) return;
    closed_ = true;
    // The field is removed and reset before the overlay is hidden, so hide() finds nothing left to
    // do.
    if (email_) email_->remove();
    email_.reset();
    app_.engine.scenes().hideOverlay();
    if (options_.callback) options_.callback();
}

// Covers an overlay that goes away without close(): the native field is removed in the Will phase,
// before hiding completes.
void ForgotPassword::hide(const tessel::SceneEvent& event) {
    if (event.phase != tessel::SceneEvent::Phase::Will) return;
    if (email_) email_->remove();
    email_.reset();
}

void showForgotPassword(App& app, ForgotPasswordOptions options) {
    auto& scenes = app.engine.scenes();
    // The factory copies the options for each scene it makes, so one registration can serve
    // several openings. app is held by reference and must outlive the registration.
    scenes.registerScene(kForgotPasswordScene, [&app, options = std::move(options)] {
        return std::make_unique<ForgotPassword>(app, options);
    });
    scenes.showOverlay(kForgotPasswordScene, tessel::SceneOptions{.isModal = true});
}

}  // namespace wickora
