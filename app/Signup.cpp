/*
 * Runs one form in two modes: registering a new player, or editing the profile when the scene is
 * entered from "Profile". submit() first stores a newly chosen picture under kUserPicture, then
 * starts a chain of backend calls. Registering creates the account, uploads the picture, attaches
 * it and passes on to handOver_; if the upload fails, the account is deleted. Editing uploads a
 * new picture if there is one, then sends the texts. The calls are chained through their replies,
 * which check the token from alive() that hide() ends.
 */
#include "Signup.h"

#include "App.h"
#include "display/Image.h"
#include "utilities/records.h"
#include "utilities/signUpModule.h"

namespace wickora {

namespace {

// Uploads report progress through the same callback as the result, so these records must be
// filtered out before isSuccess is asked.
bool isProgress(const Json& record) { return record.value("name", "") == "parseProgress"; }
// Code -1 alone counts as offline; a record without a readable code falls back to 0.
bool isOffline(const Json& record) { return records::intOf(record.value("code", Json())).value_or(0) == -1; }
const tessel::SceneOptions kFade{.effect = tessel::SceneEffect::Fade, .timeMs = 150};

}  // namespace

Signup::Signup(App& app) : app_(app) {}
Signup::~Signup() = default;

void Signup::create(const tessel::SceneEvent& event) {
    alive_ = std::make_shared<int>(0);
    // Only "Profile" selects editing; a missing or other "from" means sign-up.
    signUpMode_ = event.params.value("from", std::string("Signup")) != "Profile";
    handOver_ = std::make_unique<DeviceHandOver>(app_, HandOverOptions{.nextScene = "CongratulationScene",
                                                                       .showFields = [this] {
                                                                           // handOver_ is built before the form, so it checks
                                                                           // that there is one.
                                                                           if (form_) form_->refresh();
                                                                       },
                                                                       .caption = "Registering device",
                                                                       .updateUserDevice = false});
    app_._isFromCropCounter = 0;
    // registration() sends the installation id if it has arrived by then and leaves it out
    // otherwise.
    if (!app_.notification.objectId) app_.notification.remoteRegistration();

    app_.utility.addBackground(view(), app_._W, app_._H);
    form_ = std::make_shared<SignUpForm>(app_, view(), SignUpOptions{.fromScene = signUpMode_ ? "Signup" : "Profile",
                                                                      .handleButtonEvent = [this] { submit(); }});
    view().insert(form_);

    NavBarOptions bar;
    bar.title = signUpMode_ ? "Sign Up" : "Profile";
    bar.logoNotRequired = true;
    bar.button = NavBarButton{.id = "back", .onRelease = [this](const ButtonEvent&) {
                                  back();
                                  return true;
                              }};
    app_.navBarModule.create(view(), bar);
}

// The work waits kSubmitDelayMs after the fields are hidden. The picture is stored first because
// both chains upload kUserPicture.
void Signup::submit() {
    form_->showOrHideTextFields(false);
    app_.engine.runtime().after(kSubmitDelayMs, [this](const tessel::TimerEvent&) {
        takeNewPicture();
        if (signUpMode_) return registration();
        // Here and in back(), true from anyChangeHappened is taken as nothing left to save: the
        // screen goes straight to the profile.
        if (!form_->anyChangeHappened()) return profileUpdate();
        app_.activityIndicator.stop();
        gotoProfile();
    }, &lifetime());
}

void Signup::takeNewPicture() {
    // Only picture number 1 is taken from the temporary file; number 2, the bundled avatar, is
    // copied in registration().
    if (!form_->displayPicture || form_->displayPicture->checkForImageNumber() != 1) return;
    // A copy, not a rename: the circle keeps showing the picture while it is sent or the player is
    // asked; leaving the screen deletes both files.
    tessel::files::copy(app_.engine.directories(), temporaryPictureName(app_._isFromCropCounter), tessel::BaseDir::Documents,
                        kUserPicture, tessel::BaseDir::Documents);
}

void Signup::registration() {
    // Taken once and captured by the reply, so the credentials hold what was sent and not later
    // edits.
    const SignUpEntries e = form_->entries();
    app_.activityIndicator.play({.enableText = true, .text = "Registering"});
    app_.parse.setUsername(e.userName);
    app_.parse.setName(e.name);
    app_.parse.setUserEmail(normalisedEmail(e.email));
    Json record{{"username", e.userName},
                {"name", e.name},
                {"password", e.password},
                {"photoTag", 1},
                {"email", normalisedEmail(e.email)},
                {"countryName", e.country},
                {"cumulativeScore", 0},
                {"randomLimits", {{"lower", 1}, {"upper", 10}, {"pUpper", 5}}},
                {"multiplier", Json::array()}};
    if (app_.notification.objectId) record["installationId"] = *app_.notification.objectId;
    if (app_.device.isAndroid) {
        record["userDevice"] = "android";
        if (app_.notification.event && !app_.notification.event->token.empty()) record["deviceToken"] = app_.notification.event->token;
    }
    app_.parse.createUser(record, [this, e, alive = alive()](const Json& r) {
        if (alive.expired()) return;
        if (!isSuccess(r)) {
            form_->refresh();
            app_.activityIndicator.stop();
            app_.utility.showOffLineAndReqTimeOut(r);  // other failures: the client showed the backend's reason
            return;
        }
        app_.activityIndicator.stop();
        const Json& user = r["response"];
        // The token and id come from the backend, most of the rest from the entries sent;
        // userImage is missing until the upload has answered.
        Credentials c;
        c.sessionToken = records::textField(user, "sessionToken");
        c.userObjId = records::textField(user, "objectId");
        c.userName = e.userName;
        c.name = e.name;
        c.email = e.email;
        c.countryName = e.country;
        c.userPhotoTag = 1;
        c.installationId = app_.notification.objectId;
        c.multiplier = Json::array();
        handOver_->credentials = c;
        app_.activityIndicator.play({.enableText = true, .text = "Uploading User Photo"});
        // For number 2 the bundled avatar is copied to kUserPicture first, so the upload can read
        // one name in either case. It starts from onComplete, since the file may not be there
        // before.
        if (form_->displayPicture && form_->displayPicture->checkForImageNumber() == 2) {
            app_.utility.copyFile(CopyFileOptions{.srcPath = tessel::BaseDir::Resource,
                                                  .dstPath = tessel::BaseDir::Documents,
                                                  .srcName = kDefaultAvatarData,
                                                  .dstName = kUserPicture,
                                                  .onComplete = [this, alive] {
                                                      if (!alive.expired()) uploadRegistrationPicture();
                                                  }});
        } else {
            uploadRegistrationPicture();
        }
    }, &lifetime());
}

void Signup::uploadRegistrationPicture() {
    const RequestId sent = app_.parse.uploadFile(
        UploadMeta{.filename = kUserPicture, .baseDir = tessel::BaseDir::Documents},
        [this, alive = alive()](const Json& r) {
            if (!alive.expired() && !isProgress(r)) registrationUploaded(r);
        },
        &lifetime());
    // No picture to send (it could not be written): the same as a failed upload.
    if (sent == kNotSent) registrationUploaded(Json{{"code", 1}, {"error", "no picture to upload"}});
}

void Signup::registrationUploaded(const Json& r) {
    const std::string userId = handOver_->credentials.userObjId.value_or("");
    if (!isSuccess(r)) {
        form_->refresh();
        app_.activityIndicator.stop();
        // The account goes again, so the player can register once more with the same name.
        app_.parse.deleteUser(userId, [this, alive = alive()](const Json& d) {
            if (!alive.expired() && !isSuccess(d)) app_.utility.showOffLineAndReqTimeOut(d);
            // The session token goes only once the delete has answered, whether or not it worked.
            if (!alive.expired()) app_.parse.clearSessionToken();
        }, &lifetime());
        // A picture the backend refused has its reason on screen already (the client showed it).
        const bool refused = !isOffline(r) && r.value("requestType", "") == RestClient::ERROR;
        if (!refused) app_.utility.showAlert("Wickora", kUploadFailed, {"OK"});
        return;
    }
    app_.activityIndicator.stop();
    const Json& file = r["response"];
    // Two forms of the same picture: name and url for the credentials, the same plus "__type" and
    // "userType" for the user record.
    const Json image{{"name", file.value("name", "")}, {"url", file.value("url", "")}};
    handOver_->credentials.userImage = image;
    Json picture = image;
    picture["__type"] = "Object";
    picture["userType"] = "Parse";
    // No reply is awaited here: the hand-over starts at once, with the picture already in its
    // credentials.
    app_.parse.updateUser(userId, Json{{"photoTag", 1}, {"image", picture}});
    handOver_->handOver();
}

void Signup::profileUpdate() {
    // With no new picture the texts are sent at once; otherwise three calls follow one another:
    // upload, picture on the user record, texts. A failure ends the chain there, so the picture
    // may be stored while the texts are not.
    if (!form_->displayPicture || form_->displayPicture->checkForImageNumber() != 1) return sendProfileRecord();
    app_.activityIndicator.play({.enableText = true, .text = "Updating user profile"});
    const RequestId sent = app_.parse.uploadFile(
        UploadMeta{.filename = kUserPicture, .baseDir = tessel::BaseDir::Documents},
        [this, alive = alive()](const Json& r) {
            if (alive.expired() || isProgress(r)) return;
            if (!isSuccess(r)) {
                form_->refresh();
                if (isOffline(r)) app_.utility.showAlert("Wickora", kUploadFailed, {"OK"});
                app_.activityIndicator.stop();
                return;
            }
            const Json& file = r["response"];
            const Json picture{{"__type", "Object"}, {"userType", "Parse"}, {"name", file.value("name", "")},
                               {"url", file.value("url", "")}};
            app_.parse.setUserImage(picture);
            app_.parse.updateUser(app_.parse.getUserId().value_or(""), Json{{"photoTag", 1}, {"image", picture}},
                                  [this, alive](const Json& u) {
                                      if (alive.expired()) return;
                                      if (isSuccess(u)) {
                                          app_.parse.setUserPhotoTag(1);
                                          return sendProfileRecord();
                                      }
                                      form_->refresh();
                                      app_.activityIndicator.stop();
                                      app_.utility.showOffLineAndReqTimeOut(u);
                                  }, &lifetime());
        },
        &lifetime());
    if (sent == kNotSent) {
        form_->refresh();
        app_.activityIndicator.stop();
        app_.utility.showAlert("Wickora", kUploadFailed, {"OK"});
    }
}

// The last step of editing, with or without a picture. The four local values change only after the
// backend has accepted the record, so a failure leaves them as they were.
void Signup::sendProfileRecord() {
    const SignUpEntries e = form_->entries();
    const Json record{{"username", e.userName}, {"name", e.name}, {"email", normalisedEmail(e.email)}, {"countryName", e.country}};
    app_.parse.updateUser(app_.parse.getUserId().value_or(""), record, [this, e, alive = alive()](const Json& r) {
        if (alive.expired()) return;
        if (!isSuccess(r)) {
            form_->refresh();
            app_.activityIndicator.stop();
            return;
        }
        app_.parse.setUsername(e.userName);
        app_.parse.setName(e.name);
        app_.parse.setUserEmail(normalisedEmail(e.email));
        app_.parse.setUserCountry(e.country);
        app_.activityIndicator.stop();
        gotoProfile();
    }, &lifetime());
}

void Signup::back() {
    // Sign-up is left without a question, and the stored country is cleared.
    if (signUpMode_) {
        app_.parse.setUserCountry(std::nullopt);
        app_.engine.scenes().gotoScene("LoginScene", kFade);
        return;
    }
    // Stored before the question, because the answer may start profileUpdate(), which uploads that
    // file.
    takeNewPicture();
    if (form_->anyChangeHappened()) return gotoProfile();
    form_->showOrHideTextFields(false);
    app_.utility.showAlert("Wickora", kLeaveQuestion, {"Yes", "No"}, [this, alive = alive()](const tessel::AlertEvent& e) {
        if (alive.expired()) return;
        // Closing the alert without a button keeps the player here. Index 1 sends the profile and
        // leaves once that succeeds; the other button leaves at once.
        if (e.action != tessel::AlertEvent::Action::Clicked || e.index == ShowAlertHandler::kClosedWithoutButton) {
            form_->refresh();
            return;
        }
        if (e.index == 1) return profileUpdate();
        app_.activityIndicator.stop();
        gotoProfile();
    });
}

void Signup::gotoProfile() { app_.engine.scenes().gotoScene("ProfileScene", kFade); }

void Signup::hide(const tessel::SceneEvent& event) {
    if (event.phase != tessel::SceneEvent::Phase::Will) return;
    // This comes first, since the replies use form_ and handOver_ with no null check and rely on
    // the expired token alone. The view was given form_ as well, so cleanUp() is called outright
    // and not left to the form's destructor.
    alive_.reset();
    handOver_.reset();  // its late replies and alerts end with the screen
    if (form_) form_->cleanUp();
    form_.reset();
}

}  // namespace wickora
