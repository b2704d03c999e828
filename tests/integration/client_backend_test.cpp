// The client against the real local backend: sign-up and its refusals as the player sees them,
// log-in, getMe, a server function, a file upload, an installation, and a restart that keeps the
// player signed in. Skipped when the world is not running (scripts/test always starts it).
#include <gtest/gtest.h>

#include <random>

#include "utilities/records.h"
#include "world_fixture.h"

namespace wickora::test {
namespace {

// Each test runs one app, built in SetUp on a fresh data directory, and sends its requests through
// LiveApp::call, which advances the engine until the reply record arrives or about 20 seconds of
// steps have passed. Refusals are checked twice, by the code in the record and by the text of the
// open alert, which has to be dismissed before the next request. The directory belongs to the
// fixture and not to the app, so a second app can be started on what the first one stored.
class ClientBackend : public WorldTest {
protected:
    // A skip in the base SetUp only returns from that function, so it is tested again here before
    // an app is built on settings that may not have loaded.
    void SetUp() override {
        WorldTest::SetUp();
        if (IsSkipped()) return;
        dataDir = newDataDir("wickora-integration");
        live = std::make_unique<LiveApp>(settings, dataDir);
    }
    Json signUp(const std::string& user, const std::string& email) {
        Json data{{"username", user}, {"password", "pw & secret 1"}, {"email", email}, {"name", "Ravi " + suffix},
                  {"photoTag", 1}, {"countryName", "India"}, {"cumulativeScore", 0},
                  {"randomLimits", {{"lower", 1}, {"upper", 10}, {"pUpper", 5}}}, {"multiplier", Json::array()}};
        return live->call([&](ParseCallback cb) { live->app->parse.createUser(data, std::move(cb)); });
    }
    // Does nothing to the alert when none is open; the 200 ms run either way, so the engine can
    // handle the press before the next request.
    void dismissAlert() {
        if (live->platform->openAlert()) live->platform->pressAlertButton("OK");
        live->engine->runtime().advance(200);
    }

    std::filesystem::path dataDir;
    std::unique_ptr<LiveApp> live;
};

TEST_F(ClientBackend, SignUpRefusalsLogInAndServicesThenRestartStaysSignedIn) {
    const std::string user = "it_user_" + suffix;
    const std::string email = "it" + suffix + "@example.com";
    // Refers into the running app, so it is valid only until live is reset.
    RestClient& parse = live->app->parse;

    Json created = signUp(user, email);
    ASSERT_TRUE(isSuccess(created)) << created.dump();
    EXPECT_TRUE(parse.getSessionToken().has_value());  // taken from the reply before the completion

    // Same username with a new email, so only the name can clash. A record without a code reads as
    // 0 and fails the check.
    Json takenName = signUp(user, "other" + suffix + "@example.com");
    EXPECT_EQ(takenName.value("code", 0), 202);
    EXPECT_EQ(live->openAlertText(), "Provided username is already taken, please try again.");
    dismissAlert();

    Json usedEmail = signUp("it_other_" + suffix, email);
    EXPECT_EQ(usedEmail.value("code", 0), 203);
    EXPECT_EQ(live->openAlertText(),
              "Your provided email address is already in use. Please sign in with it or use another valid email "
              "address.");
    dismissAlert();

    Json badEmail = signUp("it_bad_" + suffix, "not-an-email");
    EXPECT_EQ(badEmail.value("code", 0), 125);
    EXPECT_EQ(live->openAlertText(), "Please enter valid email.");
    dismissAlert();

    // Clears what sign-up stored, so the checks below rest on the log-in alone.
    parse.deleteUserCredentials();
    Json login = live->call([&](ParseCallback cb) {
        parse.loginUser({{"username", user}, {"password", "pw & secret 1"}}, std::move(cb));
    });
    ASSERT_TRUE(isSuccess(login)) << login.dump();
    // The log-in reply is saved by hand here; the restart at the end depends on it.
    parse.saveUserCredentials(records::credentialsFromUser(login.at("response")));
    EXPECT_TRUE(parse.isUserLogin());
    EXPECT_EQ(parse.getUserCountry(), "India");

    Json me = live->call([&](ParseCallback cb) { parse.getMe(std::move(cb)); });
    ASSERT_TRUE(isSuccess(me)) << me.dump();
    EXPECT_EQ(me.at("response").at("username"), user);

    Json matches = live->call([&](ParseCallback cb) { parse.run("getMyMatches", {{"numberOfRecords", 10}}, std::move(cb)); });
    ASSERT_TRUE(isSuccess(matches)) << matches.dump();
    EXPECT_TRUE(matches.at("response").contains("result"));

    // The explicit length 8 takes exactly the PNG signature; plain text follows, so this upload
    // succeeds without a decodable picture.
    ASSERT_TRUE(tessel::files::write(live->engine->directories(), "userPicture.png", tessel::BaseDir::Temporary,
                                     std::string("\x89PNG\r\n\x1a\n", 8) + "not really a picture"));
    Json upload = live->call([&](ParseCallback cb) { parse.uploadFile({"userPicture.png"}, std::move(cb)); });
    ASSERT_TRUE(isSuccess(upload)) << upload.dump();
    EXPECT_TRUE(upload.at("response").contains("url"));
    EXPECT_NE(upload.at("response").value("name", std::string()).find("userPicture.png"), std::string::npos);

    // A token of this run's own: the backend folds installations with a known token into one.
    std::string token;
    // Each draw modulo 16 picks one hex digit, until there are 64.
    std::mt19937_64 rng(std::random_device{}());
    while (token.size() < 64) token += "0123456789abcdef"[rng() % 16];
    Json installation = live->call([&](ParseCallback cb) {
        parse.createInstallation({{"deviceType", "ios"}, {"deviceToken", token},
                                  {"channels", {"push"}}},
                                 std::move(cb));
    });
    ASSERT_TRUE(isSuccess(installation)) << installation.dump();
    parse.setInstallationId(installation.at("response").at("objectId").get<std::string>());

    // The app starts again on the same storage: still signed in, and the session still works.
    live.reset();
    // The first app is already gone: assigning without the reset would build the second while the
    // first still used the directory.
    live = std::make_unique<LiveApp>(settings, dataDir);
    RestClient& again = live->app->parse;
    EXPECT_TRUE(again.isUserLogin());
    EXPECT_EQ(again.getUsername(), user);
    EXPECT_TRUE(again.getInstallationId().has_value());
    // No log-in precedes this call, so it can succeed only with the session restored from storage.
    Json meAgain = live->call([&](ParseCallback cb) { again.getMe(std::move(cb)); });
    ASSERT_TRUE(isSuccess(meAgain)) << meAgain.dump();
    EXPECT_EQ(meAgain.at("response").at("objectId"), again.getUserId().value_or(""));
}

}  // namespace
}  // namespace wickora::test
