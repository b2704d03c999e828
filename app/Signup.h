#pragma once
// The sign-up and profile-edit screen (`from` "Signup" or "Profile"): the form, then either the
// registration (account, picture upload, device hand-over, welcome screen) or the profile update
// (new picture, changed fields, back to the profile screen).
#include <memory>
#include <string>

#include "scene/SceneManager.h"
#include "utilities/DeviceHandOver.h"
#include "utilities/restlink.h"

namespace wickora {

class App;
class SignUpForm;

class Signup final : public tessel::Scene {
public:
    static constexpr double kSubmitDelayMs = 30;
    static constexpr const char* kUploadFailed =
        "Opps , We could not uplaod your picture right now due to network problem. But you can add picture from profile "
        "screen";
    static constexpr const char* kLeaveQuestion =
        "It seams you are leaving without saving your changes. Do you want to save changes?";
    static constexpr const char* kDefaultAvatarData = "assets/images/LoginScene/defaultAvatar.png.txt";

    explicit Signup(App& app);
    ~Signup() override;
    void create(const tessel::SceneEvent& event) override;
    void hide(const tessel::SceneEvent& event) override;

    SignUpForm* form() const { return form_.get(); }
    DeviceHandOver& handOver() { return *handOver_; }

private:
    void submit();
    void takeNewPicture();
    void registration();
    void uploadRegistrationPicture();
    void registrationUploaded(const Json& record);
    void profileUpdate();
    void sendProfileRecord();
    void back();
    void gotoProfile();
    std::weak_ptr<int> alive() const { return alive_; }

    App& app_;
    bool signUpMode_ = true;
    std::shared_ptr<SignUpForm> form_;
    std::unique_ptr<DeviceHandOver> handOver_;
    std::shared_ptr<int> alive_;  // replies and alerts after the screen is left do nothing
};

}  // namespace wickora
