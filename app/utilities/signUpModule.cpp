/*
 * Builds a form whose native text fields lie over drawn frames, and keeps the two aligned while
 * the form moves. Input from each field arrives in onInput, which trims, limits, moves the focus
 * or opens the country list, and calls slideTo when the keyboard would cover the field. Submitting
 * first brings the form back to its resting place, then runs validateSignUp on entries() and
 * reports the first problem or calls the handler from the options. Overlays follow a pair of
 * calls: overlayBegins hides the fields and overlayEnded brings them back after a short delay
 * through refresh. The form must be held by a shared_ptr, because slideTo calls shared_from_this.
 */
#include "utilities/signUpModule.h"

#include <algorithm>
#include <cctype>

#include "App.h"
#include "utilities/TransparentButton.h"
#include "utilities/countryList.h"
#include "utilities/newTextField.h"

namespace wickora {

namespace {

constexpr double kFieldWidth = 275;
constexpr double kCountryDelayMs = 10;
constexpr double kOverlayEndDelayMs = 100;
constexpr double kKeyboardMargin = 66;

// The byte length of the first n UTF-8 characters (or of the whole text when shorter).
std::size_t utf8Prefix(const std::string& s, std::size_t n) {
    // A byte of the form 10xxxxxx continues a character, so the inner loop skips these and the cut
    // never splits one. With the bytes C3 A9 31 and n = 1 the result is 2, the whole two-byte
    // letter. Code points are counted, so a letter with a separate combining accent counts as two.
    std::size_t i = 0;
    for (std::size_t count = 0; i < s.size() && count < n; ++count) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

}  // namespace

// The checks run in the order of the fields on screen, and the first failure ends the function, so
// the user sees one alert at a time.
std::optional<std::string> validateSignUp(const SignUpEntries& e, bool signUpMode) {
    const std::string user = trimString(e.userName);
    if (user.empty()) return "All fields are mandatory. Please enter a username";
    if (isSpaceInStr(user)) return "Username should not cantains the spaces";
    if (trimString(e.name).empty()) return "All fields are mandatory. Please enter a display name";
    if (trimString(e.country).empty()) return "All fields are mandatory. Please enter a country name";
    if (trimString(e.email).empty()) return "All fields are mandatory. Please enter an email.";
    // The profile form has no password fields and entries() gives empty texts for them, so its
    // validation must end before the password checks.
    if (!signUpMode) return std::nullopt;
    const std::string pass = trimString(e.password);
    if (pass.empty()) return "All fields are mandatory. Please enter a password";
    if (isSpaceInStr(pass)) return "Password should not cantains the spaces";
    // The length is counted in characters: three two-byte letters take 6 bytes, yet the prefix of
    // 5 characters already spans all 6, so they are refused.
    if (utf8Prefix(pass, 5) == pass.size()) return "Password must have atleast 6 characters .";  // five or fewer
    if (e.password != e.rePassword) return "Both passwords does not match please try again.";
    return std::nullopt;
}

std::string normalisedEmail(const std::string& email) {
    std::string out = trimString(email);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127. The change is made byte by byte.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// One row of the table the constructor turns into fields. The key indexes fields, fieldY_ and
// returnMovesTo_, while the id is given to the native field and may be spelled differently, as
// with userName and username. returnMovesTo is the key of the field that takes the focus on
// return.
struct SignUpForm::FieldSetup {
    const char* key;
    const char* id;
    const char* placeholder;
    tessel::KeyboardType keyboard;
    bool secure;
    tessel::ReturnKey returnKey;
    const char* returnMovesTo;
};

// signUpMode_ is read from options_, not from the parameter, which has been moved from by then.
// This relies on options_ being declared before signUpMode_ in the class.
SignUpForm::SignUpForm(App& app, tessel::Group& scene, SignUpOptions options)
    : app_(app), options_(std::move(options)), signUpMode_(options_.fromScene != "Profile") {
    name = "signUpModule";
    // Behind the form: a touch beside the fields puts the keyboard away.
    auto& area = scene.add<tessel::Rect>(app_._W, app_._H);
    area.setPosition(app_._w, app_._h);
    area.setAlpha(0);
    area.setHitTestable(true);
    area.addTouchListener([this](const tessel::TouchEvent& e) {
        if (e.phase == tessel::TouchPhase::Ended) {
            removeFocus();
            slideTo(0);
        }
        // Every phase is answered as handled, though only the end of the touch acts.
        return true;
    });
    dismissArea_ = &area;

    auto picture = std::make_shared<DisplayPicture>(
        app_, DisplayPictureOptions{.fromScene = signUpMode_ ? "Signup" : "Profile",
                                    .callHideShow = [this](bool on) { showOrHideTextFields(on); },
                                    .onOverlayEnded = [this] { overlayEnded(); },
                                    .panelParent = &scene});
    picture->setPosition(app_._w, app_._H / 4);
    // A plain pointer for later calls; cleanUp sets it to null, so its users test it first.
    displayPicture = picture.get();
    insert(picture);

    using K = tessel::KeyboardType;
    using R = tessel::ReturnKey;
    // The order here is the order on screen from top to bottom. The e-mail leads on to the
    // password in sign-up mode and is the last stop otherwise.
    std::vector<FieldSetup> setups{
        {"userName", "username", "Username", K::Default, false, R::Next, "name"},
        {"name", "name", "Display Name", K::Default, false, R::Next, "email"},
        {"country", "country", "Select your country", K::Default, false, R::Default, ""},
        {"email", "email", "Email", K::Email, false, R::Done, signUpMode_ ? "password" : ""},
    };
    if (signUpMode_) {
        setups.push_back({"password", "password", "Password", K::Default, true, R::Next, "rePassword"});
        setups.push_back({"rePassword", "rePassword", "Re-enter password", K::Default, true, R::Done, ""});
    }
    // Rows are 1.4 * 25 = 35 units apart. The four profile rows start lower, at half the height,
    // than the six sign-up rows.
    double y = app_._H * (signUpMode_ ? 0.45 : 0.5);
    for (const auto& setup : setups) {
        addField(setup, y);
        y += 1.4 * kFrameHeight;
    }
    if (!signUpMode_) {
        fields["country"]->setText(app_.parse.getUserCountry());
        fields["userName"]->setText(app_.parse.getUsername());
        fields["name"]->setText(app_.parse.getName());
        fields["email"]->setText(app_.parse.getUserEmail().value_or(""));
    }
    // After the loop y is one step past the last row, so a step is taken back. The button then
    // lies 50 units below the last field in sign-up mode and 37.5 in profile mode.
    const double last = y - 1.4 * kFrameHeight;
    NewButtonOptions submit{.id = "Submit", .label = std::string(signUpMode_ ? "Register" : "Save"), .width = 206,
                            .height = 31};
    submit.onRelease = [this](const ButtonEvent&) {
        this->submit();
        return true;
    };
    app_.newButton.create(*this, submit).setPosition(app_._w, last + (signUpMode_ ? 2 : 1.5) * kFrameHeight);
}

// The native fields are removed explicitly here. After cleanUp the map is empty and nothing is
// left to do.
SignUpForm::~SignUpForm() {
    for (auto& [key, field] : fields)
        if (field) field->remove();
}

// Places a frame in the group and a native field at the same spot. The frame moves with the group,
// but the field does not, so its resting height is kept in fieldY_ for slideTo.
void SignUpForm::addField(const FieldSetup& setup, double y) {
    auto& frame = add<TransparentButton>(app_, TransparentButtonOptions{.width = kFrameWidth, .height = kFrameHeight,
                                                                         .isButton = true});
    frame.setPosition(app_._w, y);
    auto field = app_.engine.platform().nativeUI().createTextField(app_._w, y, kFieldWidth, 1.425 * kFrameHeight);
    field->id = setup.id;
    field->setPlaceholder(setup.placeholder);
    field->setFont(app_.FONT1, 14);
    field->setBackgroundVisible(false);
    field->setAlign(-1);
    field->setKeyboardType(setup.keyboard);
    field->setSecure(setup.secure);
    field->setReturnKey(setup.returnKey);
    const std::string key = setup.key;
    // The key is captured by value, since the setup row is gone once the constructor ends.
    field->setListener([this, key](const tessel::TextInputEvent& e) { onInput(key, e); });
    fields[key] = std::move(field);
    fieldY_[key] = y;
    returnMovesTo_[key] = setup.returnMovesTo;
}

// A field that is absent, such as the passwords in profile mode or all of them after cleanUp,
// reads as an empty text.
SignUpEntries SignUpForm::entries() const {
    auto text = [this](const char* key) {
        auto it = fields.find(key);
        return it != fields.end() && it->second ? it->second->text() : std::string();
    };
    return {text("userName"), text("name"), text("country"), text("email"), text("password"), text("rePassword")};
}

// The texts are compared as typed, so a trailing blank alone counts as a difference. A missing
// stored e-mail is taken as empty, just as the constructor does when it fills the field.
bool SignUpForm::anyChangeHappened() const {
    const SignUpEntries e = entries();
    return e.country == app_.parse.getUserCountry() && e.name == app_.parse.getName() &&
           e.userName == app_.parse.getUsername() && e.email == app_.parse.getUserEmail().value_or("") &&
           (!displayPicture || displayPicture->checkForImageNumber() != 1);
}

void SignUpForm::showOrHideTextFields(bool on) {
    for (auto& [key, field] : fields) on ? show(field) : hide(field);
}

void SignUpForm::refresh() {
    showOrHideTextFields(true);
    // _isFromCrop may hold no value, in which case the comparison is false and the picture stays
    // as it is.
    if (app_._isFromCrop == "Crop" && displayPicture) displayPicture->renewSlideView();
}

void SignUpForm::onInput(const std::string& key, const tessel::TextInputEvent& e) {
    using Phase = tessel::TextInputEvent::Phase;
    auto& field = *fields[key];
    if (signUpMode_) {
        // Runs on an event from any field, so both passwords are trimmed as soon as either one
        // contains a space.
        for (const char* secret : {"password", "rePassword"}) {
            auto& f = fields[secret];
            if (f && f->text().find(' ') != std::string::npos) f->setText(trimString(f->text()));
        }
    }
    if (key == "country") {
        // Touching the country field opens the list instead of taking typed text. The timer is
        // tied to the form's lifetime, so it does not reach a form that has gone.
        if (e.phase == Phase::Began) {
            app_.engine.runtime().after(kCountryDelayMs, [this](const tessel::TimerEvent&) { openCountryList(); }, &lifetime());
        }
        return;
    }
    if (key == "userName" && e.phase == Phase::Editing) {
        // With 31 characters the cut falls before the last one, the text is shortened to 30 and
        // the alert appears. At 30 or fewer the cut equals the size and nothing happens.
        const std::size_t cut = utf8Prefix(field.text(), kMaxUserName);
        if (cut < field.text().size()) {
            field.setText(field.text().substr(0, cut));
            app_.utility.showAlert("Wickora", kUserNameTooLong, {"OK"});
        }
    }
    if (e.phase == Phase::Began || e.phase == Phase::Editing) avoidKeyboard(key);
    if (e.phase == Phase::Submitted) {
        // The form returns to rest first; if the next field would be covered, avoidKeyboard slides
        // it up again at once. A field without a next one gives up the focus.
        slideTo(0);
        const std::string next = returnMovesTo_[key];
        auto target = fields.find(next);
        if (!next.empty() && target != fields.end()) {
            app_.engine.platform().nativeUI().setKeyboardFocus(target->second.get());
            avoidKeyboard(next);
        } else {
            removeFocus();
        }
    }
}

// Works from the resting height, not the current one, so repeated calls while typing give the same
// target and do not add up. With a height of 480, a keyboard of 216 and a field at 356, room is
// 480 - 216 - 66 - 356 = -158 and the form rises by 158. With enough room the form stays where it
// is.
void SignUpForm::avoidKeyboard(const std::string& key) {
    const double room = app_._H - app_.device.keyboardHeight - kKeyboardMargin - fieldY_[key];
    if (room < 0) slideTo(room);
}

void SignUpForm::slideTo(double y, std::function<void()> then) {
    slide_.cancel();
    // slidY_ is the target of the slide, while y() is where the group is at the moment; submit
    // needs both.
    slidY_ = y;
    // Native fields do not follow a tween: they take their place at once.
    for (auto& [key, field] : fields) field->setFrame(app_._w, fieldY_[key] + y, kFieldWidth, 1.425 * kFrameHeight);
    tessel::TweenSpec tween;
    tween.timeMs = kSlideMs;
    tween.y = y;
    tween.onComplete = std::move(then);
    slide_ = app_.engine.transitions().to(shared_from_this(), std::move(tween));
}

void SignUpForm::removeFocus() { app_.engine.platform().nativeUI().setKeyboardFocus(nullptr); }

void SignUpForm::submit() {
    removeFocus();
    auto validate = [this] {
        if (auto problem = validateSignUp(entries(), signUpMode_)) {
            app_.utility.showAlert("Wickora", *problem, {"OK"});
            return;
        }
        if (options_.handleButtonEvent) options_.handleButtonEvent();
    };
    // The form may be up, or still on its way down with slidY_ already 0. In both cases validation
    // waits for the slide to end, so the alert or the handler comes when the form is at rest.
    if (slidY_ != 0 || y() != 0) {
        slideTo(0, validate);
    } else {
        validate();
    }
}

void SignUpForm::openCountryList() {
    removeFocus();
    app_.SOUND.play("btnTap");
    overlayBegins();
    showCountryList(app_, CountryListOptions{.onSelect =
                                                 [this, alive = weak()](const std::string& country) {
                                                     if (alive.expired()) return;
                                                     if (auto& f = fields["country"]) f->setText(country);
                                                     overlayEnded();
                                                 },
                                             .onExit =
                                                 [this, alive = weak()] {
                                                     if (!alive.expired()) overlayEnded();
                                                 }});
}

void SignUpForm::overlayBegins() { showOrHideTextFields(false); }

void SignUpForm::overlayEnded() {
    app_.engine.runtime().after(kOverlayEndDelayMs, [this](const tessel::TimerEvent&) { refresh(); }, &lifetime());
}

void SignUpForm::cleanUp() {
    const auto& dirs = app_.engine.directories();
    // Temporary pictures are numbered from 1 up to the counter, so a counter of 0 deletes none.
    for (int n = 1; n <= app_._isFromCropCounter; ++n) tessel::files::remove(dirs, temporaryPictureName(n), tessel::BaseDir::Documents);
    tessel::files::remove(dirs, kUserPicture, tessel::BaseDir::Documents);
    tessel::files::remove(dirs, kPickedPicture, tessel::BaseDir::Temporary);
    app_._isFromCrop.reset();
    for (auto& [key, field] : fields)
        if (field) field->remove();
    fields.clear();
    if (displayPicture) displayPicture->cleanUp();
    displayPicture = nullptr;
    // The touch area was added to the scene, not to the form, so removing the form alone would
    // leave it behind.
    if (dismissArea_) dismissArea_->removeSelf();
    dismissArea_ = nullptr;
    removeSelf();
}

}  // namespace wickora
