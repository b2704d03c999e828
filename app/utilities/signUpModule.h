#pragma once
// The sign-up and profile form: the picture module at the top, then username, display name,
// country and e-mail, and in sign-up mode the password twice; the submit button validates and
// hands over. The native fields slide up with the form when the keyboard would cover them.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "display/Group.h"
#include "display/Shapes.h"
#include "display/Transition.h"
#include "native/NativeUI.h"
#include "utilities/displayPictureModule.h"

namespace wickora {

class App;

struct SignUpEntries {
    std::string userName, name, country, email, password, rePassword;
};

// The first failing check's alert, or nothing when the form may be sent.
std::optional<std::string> validateSignUp(const SignUpEntries& entries, bool signUpMode);
// The e-mail as it is sent: without surrounding white space, lower case.
std::string normalisedEmail(const std::string& email);

struct SignUpOptions {
    std::string fromScene = "Signup";  // or "Profile"
    std::function<void()> handleButtonEvent;
};

class SignUpForm final : public tessel::Group {
public:
    static constexpr double kFrameWidth = 290, kFrameHeight = 25;
    static constexpr std::size_t kMaxUserName = 30;
    static constexpr const char* kUserNameTooLong = "Please choose a username consisting of 30 or less characters.";
    static constexpr double kSlideMs = 200;

    SignUpForm(App& app, tessel::Group& scene, SignUpOptions options);
    ~SignUpForm() override;

    DisplayPicture* displayPicture = nullptr;
    std::map<std::string, std::shared_ptr<tessel::TextField>> fields;

    SignUpEntries entries() const;
    // True when nothing has changed from the stored profile (and no new picture was made).
    bool anyChangeHappened() const;
    void showOrHideTextFields(bool show);
    // Shows the fields again, and the newest picture when one was made (after overlays, failures).
    void refresh();
    // Deletes the form's picture files and removes it.
    void cleanUp();

private:
    struct FieldSetup;
    void addField(const FieldSetup& setup, double y);
    void onInput(const std::string& key, const tessel::TextInputEvent& e);
    void avoidKeyboard(const std::string& key);
    void slideTo(double y, std::function<void()> then = {});
    void removeFocus();
    void submit();
    void openCountryList();
    void overlayBegins();
    void overlayEnded();

    App& app_;
    SignUpOptions options_;
    bool signUpMode_;
    std::map<std::string, double> fieldY_;
    std::map<std::string, std::string> returnMovesTo_;
    tessel::Rect* dismissArea_ = nullptr;
    tessel::TransitionHandle slide_;
    double slidY_ = 0;
};

}  // namespace wickora
