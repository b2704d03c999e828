// Signing in against the local backend world through the screens, as a person would: with a
// password, through Facebook and Twitter (each creating the player with the chosen country, a
// second sign-in finding the same player, both ending on the welcome screen; also from a guest's
// practice prompt), after a real password reset by mail, and a second device taking the pushes
// over. Each device is a headless app on its own virtual clock.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>

#include "utilities/countryList.h"
#include "utilities/records.h"
#include "live_device.h"
#include "world_fixture.h"

namespace wickora::test {
namespace {

std::string originOf(const std::string& url) {
    const auto host = url.find("://");
    return url.substr(0, url.find('/', host == std::string::npos ? 0 : host + 3));
}

// The Location of a redirect, asked without following it (the app's transport follows them).
std::string redirectOf(const std::string& url) {
    // Takes plain http with a numeric address and an explicit port only, since inet_pton below
    // looks up no host names. Anything else gives an empty string, as a redirect without a
    // Location does.
    static const std::regex parts(R"(http://([0-9.]+):([0-9]+)(/.*))");
    std::smatch m;
    if (!std::regex_match(url, m, parts)) return "";
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(std::stoi(m[2])));
    ::inet_pton(AF_INET, m[1].str().c_str(), &addr.sin_addr);
    std::string reply;
    // A refused connection or a short send leaves the reply empty, so the search at the end finds
    // nothing and the socket is still closed on the way.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        // HTTP/1.0 without keep-alive has the server close the connection after its reply, and
        // that close is what ends the read loop below.
        const std::string req = "GET " + m[3].str() + " HTTP/1.0\r\nHost: " + m[1].str() + "\r\n\r\n";
        if (::send(fd, req.data(), req.size(), 0) == static_cast<ssize_t>(req.size())) {
            char buf[4096];
            // Reads until the peer closes (0) or an error (-1). The header may be split between
            // two reads, so it is searched for only once the whole reply is together.
            for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    static const std::regex location(R"(\r\n[Ll]ocation: ([^\r]+)\r\n)");
    return std::regex_search(reply, m, location) ? m[1].str() : "";
}

// A phone with the sign-in steps these tests share.
struct Device : LiveDevice {
    // Both Facebook tests expect the name given as facebookPerson in the player's record; the
    // other tests leave it empty.
    Device(const Settings& settings, std::string model, std::string pushToken, std::string facebookPerson = "")
        : LiveDevice(settings, {.model = std::move(model), .pushToken = std::move(pushToken),
                                .facebookPerson = std::move(facebookPerson)}) {}
    // From the menu, as a guest, to the log-in screen.
    void toLogInScreen() {
        // A failed ASSERT leaves only this helper, not the test that called it. That is why
        // callers wrap these steps in ASSERT_NO_FATAL_FAILURE; without it a test would go on from
        // the wrong screen.
        ASSERT_TRUE(run("wait-scene MenuScene 5000"));
        ASSERT_TRUE(run("wait 400"));
        ASSERT_TRUE(run("tap \"Sign In\""));
        ASSERT_TRUE(run("wait-scene LoginScene 3000"));
        ASSERT_TRUE(run("wait 300"));
    }
    // The typed text narrows the list and the name is the row to tap, as with "nep" and "Nepal".
    // The wait is long because the list comes up only after the step with Facebook or Twitter.
    void chooseCountry(const std::string& typed, const std::string& name) {
        ASSERT_TRUE(run("wait-for \"Select Country\" 15000"));
        ASSERT_TRUE(run("type search \"" + typed + "\""));
        ASSERT_TRUE(run("tap \"" + name + "\""));
    }
    // Answers the other-device question with Yes when it comes, then waits for a screen.
    void finishSignIn(const std::string& scene) {
        // The condition is checked again and again, so the question is answered whenever it turns
        // up, or not at all if it never does. Its opening words are compared letter for letter: if
        // the app's wording changes, the question stays open and the wait runs out. The scene
        // alone is not enough, the client must also count the user as logged in.
        ASSERT_TRUE(waitFor([&] {
            auto* a = harness.platform().openAlert();
            if (a && a->message.starts_with("It seams you are Sign In on another device")) harness.platform().pressAlertButton("Yes");
            return this->scene() == scene && app->parse.isUserLogin();
        })) << "on " << this->scene() << ", alert: " << alert();
    }
};

// makeAccount comes first and works through the client without screens; signInWithPassword then
// goes the way through the menu, and needs the device still there as a guest.
class SignInFlow : public WorldTest {
protected:
    // An e-mail account made the way the sign-up form makes one.
    void makeAccount(Device& d, const std::string& user, const std::string& password) {
        const Json r = d.send([&](ParseCallback cb) {
            d.app->parse.createUser({{"username", user}, {"password", password}, {"email", user + "@example.com"},
                                     {"name", user}, {"photoTag", 1}, {"countryName", "India"},
                                     {"randomLimits", {{"lower", 1}, {"upper", 10}, {"pUpper", 5}}},
                                     {"multiplier", Json::array()}},
                                    cb);
        });
        ASSERT_TRUE(isSuccess(r)) << r.dump();
        // Drops any session from the sign-up, so that the sign-in under test has to get its own
        // with the password.
        d.app->parse.clearSessionToken();
    }
    void signInWithPassword(Device& d, const std::string& user, const std::string& password) {
        ASSERT_NO_FATAL_FAILURE(d.toLogInScreen());
        // Two ids that differ only in case: signIn on the log-in screen opens the form, signin on
        // the form sends it.
        ASSERT_TRUE(d.run("tap id=signIn"));
        ASSERT_TRUE(d.run("wait-scene SignIn 3000"));
        ASSERT_TRUE(d.run("type username \"" + user + "\""));
        ASSERT_TRUE(d.run("type password \"" + password + "\""));
        ASSERT_TRUE(d.run("tap id=signin"));
        // A password sign-in ends on the menu; the Facebook and Twitter ones end on the welcome
        // screen.
        ASSERT_NO_FATAL_FAILURE(d.finishSignIn("MenuScene"));
    }
};

TEST_F(SignInFlow, PasswordSignInThroughTheScreensBindsThisDevice) {
    Device d(settings, "iPhone", "si-device-" + suffix);
    ASSERT_NO_FATAL_FAILURE(d.registerForPush());
    const std::string user = "si_" + suffix;
    ASSERT_NO_FATAL_FAILURE(makeAccount(d, user, "pw-" + suffix));
    ASSERT_NO_FATAL_FAILURE(signInWithPassword(d, user, "pw-" + suffix));
    EXPECT_EQ(d.app->parse.getUsername(), user);
    // objectId is an optional and is read here without a check, so registerForPush has to come
    // before this line.
    EXPECT_EQ(d.me().value("installationId", ""), *d.app->notification.objectId);
}

TEST_F(SignInFlow, FacebookCreatesThePlayerWithTheCountryAndFindsThemAgain) {
    const std::string person = "Ada " + suffix;
    std::string firstId;
    {
        // The block ends the first device before the second one is made, so the two apps never run
        // side by side and the player has to be found through the backend.
        Device d(settings, "iPhone", "fb-first-" + suffix, person);
        ASSERT_NO_FATAL_FAILURE(d.registerForPush());
        ASSERT_NO_FATAL_FAILURE(d.toLogInScreen());
        ASSERT_TRUE(d.run("tap \"Sign In with Facebook\""));
        ASSERT_NO_FATAL_FAILURE(d.chooseCountry("nep", "Nepal"));
        ASSERT_NO_FATAL_FAILURE(d.finishSignIn("CongratulationScene"));
        firstId = d.app->parse.getUserId().value_or("");
        const Json me = d.me();
        EXPECT_EQ(me.value("countryName", ""), "Nepal");
        EXPECT_EQ(me.value("name", ""), person);
        // A Facebook player has photo tag 0, where the accounts made by makeAccount carry 1.
        EXPECT_EQ(d.app->parse.getUserPhotoTag(), 0);
    }
    Device again(settings, "iPhone", "fb-again-" + suffix, person);
    ASSERT_NO_FATAL_FAILURE(again.registerForPush());
    ASSERT_NO_FATAL_FAILURE(again.toLogInScreen());
    ASSERT_TRUE(again.run("tap \"Sign In with Facebook\""));
    // The country is asked for on the second sign-in too, and the new choice replaces the stored
    // one: the record goes from Nepal to India while the player's id stays the same.
    ASSERT_NO_FATAL_FAILURE(again.chooseCountry("ind", "India"));
    ASSERT_NO_FATAL_FAILURE(again.finishSignIn("CongratulationScene"));
    // The fallback differs from the one used for firstId, so two missing ids ("?" against "") fail
    // instead of passing as equal.
    EXPECT_EQ(again.app->parse.getUserId().value_or("?"), firstId);
    EXPECT_EQ(again.me().value("countryName", ""), "India");
}

TEST_F(SignInFlow, TwitterWebLogInCreatesThePlayerWithTheCountryAndFindsThemAgain) {
    const std::string screen = "tw" + suffix;
    std::string firstId;
    // The first round creates the player, the second has to find the same one from a new device;
    // only the country changes between them.
    for (const char* country : {"Kenya", "Japan"}) {
        Device d(settings, "iPhone", std::string("tw-") + country + suffix);
        ASSERT_NO_FATAL_FAILURE(d.registerForPush());
        ASSERT_NO_FATAL_FAILURE(d.toLogInScreen());
        ASSERT_TRUE(d.run("tap \"Sign In with Twitter\""));
        std::string page;
        ASSERT_TRUE(d.waitFor([&] {
            // The log-in page opens some time after the tap, so the open web views are looked
            // through until one has the authorize address.
            for (const auto& v : d.harness.platform().automation().webViews())
                if (v.url.find("/oauth/authorize?oauth_token=") != std::string::npos) page = v.url;
            return !page.empty();
        }));
        EXPECT_TRUE(d.harness.driver().onScreen("Twitter")) << "the cover's bar";
        // 12 is the length of "oauth_token=". The rest of the URL is taken as the token, which
        // holds as long as it is the last parameter.
        const std::string token = page.substr(page.find("oauth_token=") + 12);
        // Makes the person's "allow" decision directly, in place of a press on the page. The
        // redirect must not be followed here: its target is the app's callback address, which the
        // web view has to be given.
        const std::string back = redirectOf(settings.twitterUrl + "oauth/authorize/decide?oauth_token=" + token +
                                            "&screen_name=" + screen + "&action=allow");
        ASSERT_TRUE(back.starts_with(settings.twitterCallbackUrl + "?")) << back;
        // Hands the callback to the web view, from where the app carries on with the sign-in and
        // asks for the country.
        ASSERT_TRUE(d.run("web-navigate " + back));
        const std::string name = country;
        // The first three letters are the search text: "Ken" for Kenya, "Jap" for Japan.
        ASSERT_NO_FATAL_FAILURE(d.chooseCountry(name.substr(0, 3), name));
        ASSERT_NO_FATAL_FAILURE(d.finishSignIn("CongratulationScene"));
        const Json me = d.me();
        EXPECT_EQ(me.value("countryName", ""), name);
        EXPECT_EQ(me.value("name", ""), screen);
        EXPECT_NE(d.app->parse.getUserImage().value_or(Json()).value("url", ""), "") << "the timeline's picture";
        // An empty firstId marks the first round, which stores the id; the second round compares
        // with it.
        if (firstId.empty()) {
            firstId = d.app->parse.getUserId().value_or("");
        } else {
            EXPECT_EQ(d.app->parse.getUserId().value_or("?"), firstId);
        }
    }
}

// A guest's practice result holds the log-in buttons; Facebook from there makes the player, who is
// welcomed as a new one.
TEST_F(SignInFlow, AGuestSignsInWithFacebookFromThePracticeResultsPrompt) {
    const std::string person = "Pat " + suffix;
    Device d(settings, "iPhone", "pr-device-" + suffix, person);
    ASSERT_NO_FATAL_FAILURE(d.registerForPush());
    ASSERT_TRUE(d.run("wait-scene MenuScene 5000"));
    ASSERT_TRUE(d.run("wait 400"));
    ASSERT_TRUE(d.run("tap \"Us as Guest\""));
    ASSERT_TRUE(d.run("tap \"Practice\""));
    ASSERT_TRUE(d.run("alert \"IPL\""));
    ASSERT_TRUE(d.run("wait-scene QuestionScreen 8000"));
    // A practice round is five cards, and the tap on next after the fifth leads to the match
    // screen. The first answer is taken each time, right or wrong, as the score plays no part
    // here.
    for (int card = 1; card <= 5; ++card) {
        SCOPED_TRACE(card);
        ASSERT_TRUE(d.run("tap id=answer1"));
        ASSERT_TRUE(d.run("tap id=next"));
    }
    ASSERT_TRUE(d.run("wait-scene MatchScreen 5000"));
    ASSERT_TRUE(d.run("wait 300"));
    // Stops the test here if the prompt is missing, because the Facebook button tapped next
    // belongs to it.
    ASSERT_EQ(d.app->utility.tutorialList().size(), 1u) << "the practice prompt";
    ASSERT_TRUE(d.run("tap \"Sign In with Facebook\""));
    EXPECT_TRUE(d.app->utility.tutorialList().empty()) << "the prompt goes before the sign-in starts";
    ASSERT_NO_FATAL_FAILURE(d.chooseCountry("sri", "Sri Lanka"));
    ASSERT_NO_FATAL_FAILURE(d.finishSignIn("CongratulationScene"));
    const Json me = d.me();
    EXPECT_EQ(me.value("countryName", ""), "Sri Lanka");
    EXPECT_EQ(me.value("name", ""), person);
    EXPECT_EQ(me.value("installationId", ""), d.app->notification.objectId.value_or("?"));
}

TEST_F(SignInFlow, APasswordResetByMailLetsThePlayerSignInWithTheNewPassword) {
    Device d(settings, "iPhone", "rs-device-" + suffix);
    ASSERT_NO_FATAL_FAILURE(d.registerForPush());
    const std::string user = "rs_" + suffix;
    ASSERT_NO_FATAL_FAILURE(makeAccount(d, user, "old-" + suffix));
    ASSERT_NO_FATAL_FAILURE(d.toLogInScreen());
    ASSERT_TRUE(d.run("tap id=signIn"));
    ASSERT_TRUE(d.run("wait-scene SignIn 3000"));
    ASSERT_TRUE(d.run("tap \"Forgot Password\""));
    ASSERT_TRUE(d.run("type email \"" + user + "@example.com\""));
    ASSERT_TRUE(d.run("tap \"Done\""));
    ASSERT_TRUE(d.run("expect-alert \"Instructions to reset your password have been sent to the email you have provided\""));
    ASSERT_TRUE(d.run("alert \"OK\""));

    // The mailbox is served from the root of the backend's host and not below the endpoint's path,
    // so only the origin is kept.
    const std::string origin = originOf(settings.backendEndpoint);
    Json mails;
    // The mail arrives some time after the alert, so the mailbox is asked again until it has one.
    // A body that is not JSON parses to a discarded value without throwing; that is no array, and
    // the wait goes on.
    ASSERT_TRUE(d.waitFor([&] {
        tessel::HttpRequest list;
        list.url = origin + "/mailbox/messages.json?to=" + tessel::urlEncode(user + "@example.com");
        mails = Json::parse(d.fetch(list).body, nullptr, false);
        return mails.is_array() && !mails.empty();
    }));
    std::smatch m;
    const std::string text = mails[0].value("text", "");
    // Takes the first link in the mail, up to the next white space. The match points into the
    // text, so the text has to be a named string that outlives it.
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(https?://\S+)")));
    tessel::HttpRequest open;
    open.url = m[0].str();
    const std::string page = d.fetch(open).body;
    std::smatch action, token;
    ASSERT_TRUE(std::regex_search(page, action, std::regex("action='([^']+)'")));
    // The raw string needs its own delimiter, because the pattern itself contains a bracket
    // followed by a quote, which would end a plain one.
    ASSERT_TRUE(std::regex_search(page, token, std::regex(R"re(name="token"[^>]*value="([^"]+)")re")));
    tessel::HttpRequest change;
    change.method = "POST";
    // The page escapes the slashes in the form's address, so "&#x2F;reset" has to become "/reset"
    // before it can be requested.
    change.url = std::regex_replace(action[1].str(), std::regex("&#x2F;"), "/");
    change.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    // The token is encoded because it may hold any character; the user name is only letters,
    // digits and an underscore and can go in as it is.
    change.body = "token=" + tessel::urlEncode(token[1].str()) + "&username=" + user +
                  "&new_password=new-" + suffix + "&confirm_new_password=new-" + suffix;
    const auto changed = d.fetch(change);
    ASSERT_EQ(changed.status, 200) << changed.body;

    // The app is still on the sign-in form it asked for the reset from, so the new password is
    // typed without going through the menu again.
    ASSERT_TRUE(d.run("type username \"" + user + "\""));
    ASSERT_TRUE(d.run("type password \"new-" + suffix + "\""));
    ASSERT_TRUE(d.run("tap id=signin"));
    ASSERT_NO_FATAL_FAILURE(d.finishSignIn("MenuScene"));
    EXPECT_EQ(d.app->parse.getUsername(), user);
}

TEST_F(SignInFlow, ASecondDeviceSigningInTakesThePushesOver) {
    const std::string user = "hd_" + suffix;
    const std::string tokenA = "handover-a-" + suffix, tokenB = "handover-b-" + suffix;
    // Asks the relay what it holds for one push token. A reply that is not JSON gives a discarded
    // value, which neither ends the wait for B's push nor equals the empty array expected for A.
    auto relayPoll = [&](Device& d, const std::string& token) {
        tessel::HttpRequest poll;
        poll.url = originOf(settings.backendEndpoint) + "/push-relay/poll?token=" + token + "&timeout=0";
        return Json::parse(d.fetch(poll).body, nullptr, false);
    };
    Device a(settings, "Nexus 5", tokenA);
    Device b(settings, "Nexus 5", tokenB);
    for (Device* d : {&a, &b}) ASSERT_NO_FATAL_FAILURE(d->registerForPush());
    // The account is made once and the order of the sign-ins matters: B comes second, so it meets
    // the question about the other device and ends up as the owner of the pushes.
    ASSERT_NO_FATAL_FAILURE(makeAccount(a, user, "pw-" + suffix));
    ASSERT_NO_FATAL_FAILURE(signInWithPassword(a, user, "pw-" + suffix));
    ASSERT_NO_FATAL_FAILURE(signInWithPassword(b, user, "pw-" + suffix));
    const std::string userId = b.app->parse.getUserId().value_or("");
    EXPECT_EQ(b.me().value("deviceToken", ""), tokenB);

    // Another player befriends them: the "friend" push goes to the device signed in last only.
    Device c(settings, "iPhone", "fr-device-" + suffix);
    const std::string friendName = "fr_" + suffix;
    ASSERT_NO_FATAL_FAILURE(makeAccount(c, friendName, "pw-" + suffix));
    // The friend logs in through the client alone, as only the request that sets off the push
    // matters here, not the screens.
    const Json login = c.send([&](ParseCallback cb) { c.app->parse.loginUser({{"username", friendName}, {"password", "pw-" + suffix}}, cb); });
    ASSERT_TRUE(isSuccess(login));
    const Json added = c.send([&](ParseCallback cb) { c.app->parse.run("addFriend", {{"friendId", userId}}, cb); });
    ASSERT_TRUE(isSuccess(added)) << added.dump();
    Json toB;
    ASSERT_TRUE(b.waitFor([&] {
        toB = relayPoll(b, tokenB);
        return toB.is_array() && !toB.empty();
    }));
    EXPECT_EQ(toB[0]["custom"].value("condition", ""), "friend");
    // Asked only after B's push has arrived; an empty answer before that could just mean that
    // nothing had been sent yet.
    EXPECT_EQ(relayPoll(a, tokenA), Json::array()) << "the first device no longer gets the account's pushes";
}

}  // namespace
}  // namespace wickora::test
