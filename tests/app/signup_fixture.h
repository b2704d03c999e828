/*
 * Opens the sign-up form and plays both sides of a registration: the player filling it in and the
 * backend answering. A test normally calls fill(), submit(), answerCreation() and answerUpload()
 * in that order, since each reply needs the request that the step before it caused. Each of the
 * last three moves the clock so that the next request can go out.
 */
#pragma once
// The sign-up screen on a headless iPhone with an installation, with helpers to fill the form,
// answer the backend's replies and read the stored picture files.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "App.h"
#include "Signup.h"
#include "signin_fixture.h"
#include "utilities/avatarList.h"
#include "utilities/displayPictureModule.h"
#include "utilities/signUpModule.h"

namespace wickora::test {

inline std::filesystem::path fixturePicture(const std::string& name) {
    return std::filesystem::path(WICKORA_SOURCE_DIR) / "tests/fixtures/pictures" / name;
}

// Reads in binary mode so pictures compare byte for byte. A file that cannot be opened gives an
// empty string.
inline std::string fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opens the avatar list from the form's panel and picks avatar n.
inline void chooseAvatar(SignInHarness& h, DisplayPicture& picture, int n) {
    // Opens the list through the form's picture object and picks by number, without tapping. The
    // list must be the overlay on top, which the cast below checks.
    picture.choose("chooseAvatar");
    h.advance(300);
    auto* list = dynamic_cast<AvatarList*>(h.app->engine.scenes().overlay());
    ASSERT_NE(list, nullptr);
    list->choose(n);
    h.advance(300);
}

struct SignupHarness : SignInHarness {
    explicit SignupHarness(std::string from = "Signup", std::string model = "iPhone") : SignInHarness(std::move(model)) {
        // Set before the scene opens, so the form has an installation from the start.
        app->notification.objectId = "inst-1";
        app->engine.scenes().gotoScene("Signup", tessel::SceneOptions{.params = {{"from", from}}});
        advance(300);
    }
    // The cast is unchecked, so this, form() and picture() may be used only while the sign-up
    // scene is the current one.
    Signup& screen() { return *static_cast<Signup*>(app->engine.scenes().currentScene()); }
    SignUpForm& form() { return *screen().form(); }
    DisplayPicture& picture() { return *form().displayPicture; }

    void type(const std::string& id, const std::string& text) {
        ASSERT_TRUE(run("type " + id + " \"" + text + "\""));
    }
    // Typing anything into the country field opens the list. The "x" itself is not kept, because
    // the choice replaces it.
    void chooseCountry(const std::string& country) {
        ASSERT_TRUE(run("type country \"x\""));
        advance(300);
        ASSERT_TRUE(run("type search \"" + country + "\""));
        advance(300);
        ASSERT_TRUE(run("tap \"" + country + "\""));
        advance(300);
    }
    // The default e-mail has capitals and outer spaces on purpose, so a test can tell the form as
    // typed from the form that is sent.
    void fill(const std::string& user = "ann", const std::string& email = " Ann@Mail.TEST ") {
        type("username", user);
        type("name", "Ann");
        chooseCountry("India");
        type("email", email);
        type("password", "secret1");
        type("rePassword", "secret1");
    }
    void submit() {
        ASSERT_TRUE(run("tap id=Submit"));
        advance(400);
    }
    std::filesystem::path documents(const std::string& name) { return app->engine.directories().documents / name; }
    // The registration's replies up to the picture upload, each answered in turn.
    void answerCreation() {
        ASSERT_TRUE(transport().respondTo("/1/users",
                                          tessel::FakeReply{201, R"({"objectId":"u9","sessionToken":"r:new","createdAt":"x"})"}));
        advance(300);
    }
    // Without an argument the upload succeeds. Failure tests pass their own reply.
    void answerUpload(tessel::FakeReply reply = tessel::FakeReply{
                          201, R"({"name":"abc_userPicture.png","url":"https://backend.test/files/abc_userPicture.png"})"}) {
        ASSERT_TRUE(transport().respondTo("/1/files/", std::move(reply)));
        advance(300);
    }
    void chooseAvatar(int n) { wickora::test::chooseAvatar(*this, picture(), n); }
    Json bodyOf(const tessel::RecordedRequest& r) { return Json::parse(r.request.body); }
};

}  // namespace wickora::test
