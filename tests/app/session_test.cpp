// The session store: guests and signed-in players, persistence across a restart, the token only
// in the protected storage, and the guest guard.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "utilities/records.h"

namespace wickora::test {
namespace {

// Name, username and country fall back to a default text, while the picture, its tag, the
// multiplier and the token stay empty, so callers must check those before use.
TEST(Session, AFreshInstallIsAGuestWithTheDefaults) {
    AppHarness h;
    auto& p = h.parse();
    EXPECT_TRUE(p.isGuestUser());
    EXPECT_EQ(p.getName(), "Guest");
    EXPECT_EQ(p.getUsername(), "Guest");
    EXPECT_EQ(p.getUserCountry(), "None");
    EXPECT_FALSE(p.getUserImage());
    EXPECT_FALSE(p.getUserPhotoTag());
    EXPECT_FALSE(p.getUserMultiplier());
    EXPECT_FALSE(p.getSessionToken());
}

// The username plays no part: with a token and a user id but no username the player is signed in,
// though getUsername() still gives "Guest". A username with only one of the two leaves them signed
// out.
TEST(Session, SignedInExactlyWhenTokenAndUserIdAreHeld) {
    struct Case {
        std::optional<std::string> token, userId, username;
        bool signedIn;
    };
    for (const auto& c : std::vector<Case>{{"r:t", "u1", std::nullopt, true},
                                           {std::nullopt, "u1", "ravi", false},
                                           {"r:t", std::nullopt, "ravi", false},
                                           {"r:t", "u1", "ravi", true}}) {
        AppHarness h;
        h.parse().setSessionToken(c.token);
        h.parse().setUserId(c.userId);
        h.parse().setUsername(c.username);
        EXPECT_EQ(h.parse().isUserLogin(), c.signedIn);
        EXPECT_EQ(h.parse().getUsername(), c.username.value_or("Guest"));
    }
}

// A complete signed-in player. Tests change or reset single fields of the copy they get, so the
// values here are also what the other tests compare against.
Credentials fullCredentials() {
    Credentials c;
    c.sessionToken = "r:token";
    c.userObjId = "u1";
    c.userName = "ravi";
    c.name = "Ravi";
    c.email = "ravi@example.com";
    c.countryName = "India";
    c.userImage = Json{{"__type", "Object"}, {"userType", "Parse"}, {"name", "p.png"}, {"url", "http://f/p.png"}};
    c.userPhotoTag = 3;
    c.multiplier = Json::array({{{"type", 2}, {"createTimeInSec", 3600}}});
    return c;
}

TEST(Session, SurvivesARestartAndKeepsTheTokenOutOfTheStore) {
    // Declared before the harnesses so that the folder outlives both. The inner scope ends the
    // first app before the second one starts on the same data, so the values below come from what
    // was stored and not from memory.
    KeptDataDir dir;
    {
        AppHarness h(dir.path);
        h.parse().saveUserCredentials(fullCredentials());
        h.parse().setInstallationId("inst1");
    }
    AppHarness h(dir.path);
    auto& p = h.parse();
    EXPECT_TRUE(p.isUserLogin());
    EXPECT_EQ(p.getSessionToken(), "r:token");
    EXPECT_EQ(p.getUserId(), "u1");
    EXPECT_EQ(p.getUsername(), "ravi");
    EXPECT_EQ(p.getName(), "Ravi");
    EXPECT_EQ(p.getUserEmail(), "ravi@example.com");
    EXPECT_EQ(p.getUserCountry(), "India");
    EXPECT_EQ(p.getUserImage()->at("url"), "http://f/p.png");
    EXPECT_EQ(p.getUserPhotoTag(), 3);
    EXPECT_EQ(p.getUserMultiplier()->at(0).at("type"), 2);
    EXPECT_EQ(p.getInstallationId(), "inst1");
    // The token is a credential: never in the store's file.
    auto storeFile = tessel::files::read(h.harness.engine().directories(), "parse.json", tessel::BaseDir::Documents);
    ASSERT_TRUE(storeFile);
    // Searches the raw text of the file, so the token is found under whatever key it might have
    // been written.
    EXPECT_EQ(storeFile->find("r:token"), std::string::npos) << *storeFile;
    EXPECT_EQ(h.platform().credentials().get(RestClient::kSessionTokenCredential), "r:token");
}

// A 10 MB photo name from a user record would be rewritten with every change of the store.
TEST(Session, FieldsFromOutsideAreCappedBeforeTheyAreStored) {
    AppHarness h;
    const std::string huge(10 * 1024 * 1024, 'x');
    Credentials c = fullCredentials();
    // The name is kMaxTextLength + 2 bytes long. A plain cut at the limit would keep the first
    // byte of the last letter and leave broken UTF-8, so the whole letter has to go, which leaves
    // kMaxTextLength - 1 bytes.
    c.name = std::string(records::kMaxTextLength - 1, 'a') + "\xE0\xA4\xB0";  // a letter of 3 bytes across the cut
    // "name" and "url" are known fields and get shortened, each to its own limit; "extra" is
    // unknown and must be dropped whole, since a cap on the known fields alone would still let it
    // fill the store.
    c.userImage = Json{{"__type", "Object"}, {"userType", "Parse"}, {"name", huge}, {"url", "http://f/" + huge},
                       {"extra", huge}};
    c.multiplier = Json::array();
    for (int i = 0; i < 1000; ++i) c.multiplier->push_back({{"type", 2}, {"createTimeInSec", 3600}, {"junk", "x"}});
    h.parse().saveUserCredentials(c);

    auto storeFile = tessel::files::read(h.harness.engine().directories(), "parse.json", tessel::BaseDir::Documents);
    ASSERT_TRUE(storeFile);
    // Three texts of 10 MB went in, so one field slipping through uncapped is enough to break this
    // bound.
    EXPECT_LT(storeFile->size(), 64u * 1024) << "the store holds the outside record's bulk";
    const Json image = *h.parse().getUserImage();
    EXPECT_EQ(image.at("name").get<std::string>().size(), records::kMaxTextLength);
    EXPECT_EQ(image.at("url").get<std::string>().size(), records::kMaxUrlLength);
    EXPECT_FALSE(image.contains("extra"));
    EXPECT_EQ(h.parse().getUserMultiplier()->size(), records::kMaxMultiplierEntries);
    // Compares the whole entry, so it also shows that "junk" was removed and the known fields
    // kept.
    EXPECT_EQ(h.parse().getUserMultiplier()->at(0), (Json{{"type", 2}, {"createTimeInSec", 3600}}));
    EXPECT_EQ(h.parse().getName(), std::string(records::kMaxTextLength - 1, 'a')) << "no letter is cut in two";
}

TEST(Session, AnOldTokenInTheStoreMovesToTheProtectedStorage) {
    KeptDataDir dir;
    {
        AppHarness h(dir.path);
        // Written straight into the store, because setSessionToken() would put the token in the
        // protected storage and there would be nothing to move.
        h.harness.engine().store("parse").set("sessionToken", "r:old");
        h.harness.engine().store("parse").set("userId", "u9");
    }
    AppHarness h(dir.path);
    EXPECT_EQ(h.parse().getSessionToken(), "r:old");
    EXPECT_TRUE(h.parse().isUserLogin());
    // A move, not a copy: a token left behind would stay readable in the store's file.
    EXPECT_FALSE(h.harness.engine().store("parse").has("sessionToken"));
    EXPECT_EQ(h.platform().credentials().get(RestClient::kSessionTokenCredential), "r:old");
}

// Checked after a restart, so the deletion must have reached the stored data and not just memory.
// The installation id is not part of the player's credentials and has to outlast them.
TEST(Session, DeleteCredentialsMakesAGuestButKeepsTheInstallation) {
    KeptDataDir dir;
    {
        AppHarness h(dir.path);
        h.parse().saveUserCredentials(fullCredentials());
        h.parse().setInstallationId("inst1");
        h.parse().deleteUserCredentials();
    }
    AppHarness h(dir.path);
    EXPECT_TRUE(h.parse().isGuestUser());
    EXPECT_EQ(h.parse().getName(), "Guest");
    EXPECT_FALSE(h.parse().getUserImage());
    EXPECT_FALSE(h.platform().credentials().get(RestClient::kSessionTokenCredential));
    EXPECT_EQ(h.parse().getInstallationId(), "inst1");
}

TEST(Session, SavingCredentialsWithoutAPictureKindLeavesItAbsent) {
    AppHarness h;
    // Puts an older value in place first. Saving credentials without a tag must clear it;
    // otherwise the 2 of an earlier player would stay with the new one.
    h.parse().setUserPhotoTag(2);
    auto c = fullCredentials();
    c.userPhotoTag.reset();
    h.parse().saveUserCredentials(c);
    EXPECT_FALSE(h.parse().getUserPhotoTag());
}

// The return value tells the caller whether to stop: true for a guest, who is sent to LoginScene,
// and false for a player. Despite the method's name no alert opens.
TEST(Session, GuestGuardSendsAGuestToLogInAndLetsAPlayerThrough) {
    AppHarness h;
    EXPECT_EQ(h.harness.engine().scenes().currentSceneName(), "Splash");
    EXPECT_TRUE(h.parse().isGuestUserAlert());
    // Gives the scene change time to finish before the scene's name is read.
    h.advance(400);
    EXPECT_EQ(h.harness.engine().scenes().currentSceneName(), "LoginScene");
    EXPECT_EQ(h.platform().openAlert(), nullptr);

    h.parse().saveUserCredentials(fullCredentials());
    EXPECT_FALSE(h.parse().isGuestUserAlert());
}

TEST(Session, LinkOperationsRefuseWithoutTheirFieldsAndSendNothing) {
    AppHarness h;
    // Signed in first, so that a refusal can only be due to the missing fields.
    h.parse().saveUserCredentials(fullCredentials());
    int calls = 0;
    // Everything Twitter needs except "screenName". The Facebook call below lacks "access_token"
    // and "expiration_date".
    Json twitter{{"id", "1"}, {"consumerKey", "k"}, {"consumerSecret", "s"}, {"authToken", "t"}, {"authTokenSecret", "x"}};
    EXPECT_EQ(h.parse().linkWithTwitter(twitter, [&](const Json&) { ++calls; }), kNotSent);
    EXPECT_EQ(h.parse().linkWithFacebook(Json{{"id", "1"}}, [&](const Json&) { ++calls; }), kNotSent);
    // Lets anything queued go out, so that the empty request log means something. kNotSent is the
    // caller's only sign of the refusal, as the callback is not run.
    h.advance();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(h.transport().requests().empty());
}

// The id is sent twice, as "facebook_id" and inside authData, while the name goes only on the
// record itself. The "u1" at the end of the address is the user id from the saved credentials.
TEST(Session, LinkWithFacebookPutsTheAuthDataOnThePlayersRecord) {
    AppHarness h;
    h.parse().saveUserCredentials(fullCredentials());
    EXPECT_NE(h.parse().linkWithFacebook({{"id", "7"}, {"access_token", "a"}, {"expiration_date", "d"}, {"name", "R"}}),
              kNotSent);
    h.advance();
    const auto& req = h.lastRequest().request;
    EXPECT_EQ(req.method, "PUT");
    EXPECT_EQ(req.url, "https://backend.test/1/users/u1");
    EXPECT_EQ(Json::parse(req.body),
              (Json{{"facebook_id", "7"},
                    {"name", "R"},
                    {"authData", {{"facebook", {{"id", "7"}, {"access_token", "a"}, {"expiration_date", "d"}}}}}}));
}

TEST(Session, LinkWithoutANameLeavesThePlayersNameAlone) {
    // A null "name" in the update would erase the name stored on the backend.
    AppHarness h;
    h.parse().saveUserCredentials(fullCredentials());
    // Both forms of a missing name are covered: here the key is absent, in the Twitter call it is
    // null.
    h.parse().linkWithFacebook({{"id", "7"}, {"access_token", "a"}, {"expiration_date", "d"}});
    h.parse().linkWithTwitter({{"id", "8"},
                               {"screenName", "s"},
                               {"consumerKey", "k"},
                               {"consumerSecret", "c"},
                               {"authToken", "t"},
                               {"authTokenSecret", "x"},
                               {"name", nullptr}});
    h.advance();
    // Without this count the loop below would pass on an empty log.
    ASSERT_EQ(h.transport().requests().size(), 2u);
    for (const auto& sent : h.transport().requests()) {
        const Json body = Json::parse(sent.request.body);
        EXPECT_FALSE(body.contains("name")) << body.dump();
        EXPECT_TRUE(body.contains("authData"));
    }
}

}  // namespace
}  // namespace wickora::test
