// A new player against the local backend world, through the screens: registers with a gallery
// photo cut on the crop screen, lands on the welcome screen with the picture stored on the
// backend, sees it on the profile screen, edits the display name and country, and signs out.
#include <gtest/gtest.h>

#include "live_device.h"
#include "world_fixture.h"
#include "utilities/records.h"

namespace wickora::test {
namespace {

// A phone with the sign-up form's steps.
struct Phone : LiveDevice {
    // Sets the push token only; the model and the other options keep their defaults.
    Phone(const Settings& settings, const std::string& pushToken) : LiveDevice(settings, {.pushToken = pushToken}) {}
    void chooseCountry(const std::string& typed, const std::string& name) {
        // Typing into the country field is what brings up the list. The "x" is not the search
        // text, which goes into the list's own field.
        ASSERT_TRUE(run("type country \"x\""));
        ASSERT_TRUE(run("wait-for \"Select Country\" 5000"));
        ASSERT_TRUE(run("type search \"" + typed + "\""));
        ASSERT_TRUE(run("tap \"" + name + "\""));
        // Gives the list time to go away before the next step touches the form.
        ASSERT_TRUE(run("wait 300"));
    }
    void openProfile() {
        // This tap goes by position and not by label or id, so moving the control in the menu's
        // layout breaks the step.
        ASSERT_TRUE(run("tap-at 29.6 18.5"));
        ASSERT_TRUE(run("wait 600"));
        ASSERT_TRUE(run("tap \"Profile\""));
        ASSERT_TRUE(run("wait-scene ProfileScene 3000"));
        // The score line marks the profile as filled in; the scene alone may be there earlier.
        ASSERT_TRUE(run("wait-for \"Total Score\" 15000"));
    }
};

class SignUpFlow : public WorldTest {};

TEST_F(SignUpFlow, RegistersWithAPhotoEditsTheProfileAndSignsOut) {
    Phone p(settings, "signup-device-" + suffix);
    ASSERT_NO_FATAL_FAILURE(p.registerForPush());

    ASSERT_TRUE(p.run("wait-scene MenuScene 5000"));
    ASSERT_TRUE(p.run("wait 400"));
    ASSERT_TRUE(p.run("tap \"Sign In\""));
    ASSERT_TRUE(p.run("wait-scene LoginScene 3000"));
    ASSERT_TRUE(p.run("tap id=signup"));
    ASSERT_TRUE(p.run("wait-scene Signup 3000"));
    const std::string user = "su_" + suffix;
    ASSERT_TRUE(p.run("type username \"" + user + "\""));
    ASSERT_TRUE(p.run("type name \"Sam\""));
    ASSERT_NO_FATAL_FAILURE(p.chooseCountry("ind", "India"));
    ASSERT_TRUE(p.run("type email \" " + user + "@Example.com \""));
    ASSERT_TRUE(p.run("type password \"pw-" + suffix + "\""));
    ASSERT_TRUE(p.run("type rePassword \"pw-" + suffix + "\""));
    // Has to come before the gallery is opened, as it sets the picture that the gallery will hand
    // back.
    ASSERT_TRUE(p.run("pick-picture tests/fixtures/pictures/photo.jpg"));
    ASSERT_TRUE(p.run("tap id=picture"));
    ASSERT_TRUE(p.run("wait 400"));
    ASSERT_TRUE(p.run("tap \"Choose From Gallery\""));
    ASSERT_TRUE(p.run("wait 600"));
    ASSERT_TRUE(p.run("tap id=Crop"));
    ASSERT_TRUE(p.run("wait 400"));
    ASSERT_TRUE(p.run("tap id=Submit"));
    // The screen changes only once the backend has answered, so this waits for the scene, and
    // names the open alert if it never comes.
    ASSERT_TRUE(p.waitFor([&] { return p.scene() == "CongratulationScene"; })) << "on " << p.scene() << ", alert: " << p.alert();
    EXPECT_TRUE(p.app->parse.isUserLogin());

    const Json me = p.me();
    EXPECT_EQ(me.value("email", ""), user + "@example.com");
    // Tag 1 goes with an uploaded picture; a Facebook player gets 0.
    EXPECT_EQ(me.value("photoTag", 0), 1);
    EXPECT_EQ(me.value("installationId", ""), *p.app->notification.objectId);
    const Json image = me.value("image", Json::object());
    EXPECT_EQ(image.value("userType", ""), "Parse");
    // Downloads the picture from the address in the record, which proves that the file is there
    // and not just its entry.
    const auto stored = p.fetch(image.value("url", ""));
    ASSERT_EQ(stored.status, 200) << "the picture is on the backend";
    // The picked file is a JPEG, so a PNG signature shows that the crop screen's output was
    // uploaded and not the original.
    EXPECT_TRUE(stored.body.starts_with("\x89PNG")) << "what the crop screen wrote";

    ASSERT_TRUE(p.run("wait 400"));
    ASSERT_TRUE(p.run("tap id=next"));
    ASSERT_TRUE(p.run("wait-scene MenuScene 3000"));
    ASSERT_NO_FATAL_FAILURE(p.openProfile());
    // The badge shows the uploaded picture: downloaded into the picture cache by its name.
    const auto cached = p.harness.engine().directories().documents / image.value("name", "-");
    // The download runs on after the profile is shown, so the file is waited for.
    EXPECT_TRUE(p.waitFor([&] { return std::filesystem::exists(cached); })) << cached;
    EXPECT_TRUE(p.run("expect \"Sam\""));

    ASSERT_TRUE(p.run("tap id=editProfile"));
    ASSERT_TRUE(p.run("wait-scene Signup 3000"));
    // The form opens with the stored name and typing adds to it, so " Jr" with its leading space
    // turns "Sam" into "Sam Jr".
    ASSERT_TRUE(p.run("type name \" Jr\""));
    ASSERT_NO_FATAL_FAILURE(p.chooseCountry("nep", "Nepal"));
    // The same scene serves for sign-up and editing; sent from here it returns to the profile, not
    // to the welcome screen.
    ASSERT_TRUE(p.run("tap id=Submit"));
    ASSERT_TRUE(p.waitFor([&] { return p.scene() == "ProfileScene"; })) << "alert: " << p.alert();
    ASSERT_TRUE(p.run("wait 400"));  // the fade in: touches wait for it
    ASSERT_TRUE(p.run("wait-for \"Total Score\" 15000"));
    EXPECT_TRUE(p.run("expect \"Sam Jr\""));
    // Reads the record from the backend again, since the name on the screen could come from the
    // app's own copy.
    const Json edited = p.me();
    EXPECT_EQ(edited.value("name", ""), "Sam Jr");
    EXPECT_EQ(edited.value("countryName", ""), "Nepal");

    ASSERT_TRUE(p.run("tap id=logout"));
    // Signing out goes through the splash screen, and the player is already a guest there, before
    // the menu greets them as one.
    ASSERT_TRUE(p.waitFor([&] { return p.scene() == "Splash"; })) << "on " << p.scene() << ", alert: " << p.alert();
    EXPECT_TRUE(p.app->parse.isGuestUser());
    ASSERT_TRUE(p.run("wait-scene MenuScene 5000"));
    EXPECT_TRUE(p.run("wait-for \"Hi Guest,\" 3000"));
}

}  // namespace
}  // namespace wickora::test
