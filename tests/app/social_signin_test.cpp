// Facebook and Twitter sign-in: the log-in records sent to the backend, the expiration date,
// the OAuth 1.0a signature, and TwitterLink's web log-in against recorded web-view navigations.
#include "signin_fixture.h"

#include "net/OAuth1.h"
#include "storage/KeyValueStore.h"
#include "utilities/TwitterLink.h"

namespace wickora::test {
namespace {

// Checks both social sign-ins, from the record they build down to the requests behind it. The
// record tests set public fields on a handler or its link and read the returned JSON. The web
// log-in tests walk a fixed order: authorise, answer the request token call, navigate to the
// callback address, answer the access token call. The fake transport holds a request until
// respondTo answers it, so the clock has to be advanced between steps for a request to leave or a
// reply to be handled. LinkHarness keeps one app, one link and one list of reports across those
// steps.
TEST(FacebookSignIn, ExpirationDateHasTheExampleFormInUtc) {
    const std::time_t now = 1422623171;  // 2015-01-30 13:06:11 UTC
    struct Case {
        Json updated;
        std::string expected;
    };
    // Numbers and strings of digits both count as seconds since 1970: "86399" is one second short
    // of a full day, hence 23:59:59 on the first of January. A date string and a null value both
    // give the fixed now instead.
    const std::vector<Case> cases{
        {Json(1422623171), "2015-01-30T13:06:11.000Z"},
        {Json("86399"), "1970-01-01T23:59:59.000Z"},
        {Json("2026-01-30T13:06:11+0000"), "2015-01-30T13:06:11.000Z"},  // not a number: now
        {Json(), "2015-01-30T13:06:11.000Z"},
        {Json(1704067260), "2024-01-01T00:01:00.000Z"},  // minutes, not the month, in the minutes field
    };
    for (const auto& c : cases) EXPECT_EQ(facebookExpirationDate(c.updated, now), c.expected) << c.updated.dump();
}

TEST(FacebookSignIn, LogInRecordCarriesTheGraphPersonAndToken) {
    SignInHarness h;
    auto& fb = h.app->utility.facebookHandler;
    // The updated_time given here comes back at the end as expiration_date, through the conversion
    // tested above.
    fb.mainEventResponse = {{"id", "100000000000042"}, {"name", "Ada Test"}, {"updated_time", 1422623171}};
    fb.fbAccessTokens = "EAAtoken";
    const Json r = fb.loginRecord("India");
    EXPECT_EQ(r["facebook_id"], "100000000000042");
    EXPECT_EQ(r["name"], "Ada Test");
    EXPECT_EQ(r["photoTag"], 0);
    EXPECT_EQ(r["image"]["__type"], "Object");
    EXPECT_EQ(r["image"]["userType"], "Facebook");
    EXPECT_EQ(r["image"]["name"], "100000000000042");
    // Just the tail of the address is compared, so the host in front of it may change without
    // breaking this test.
    EXPECT_TRUE(r["image"]["url"].get<std::string>().ends_with("/100000000000042/picture?type=large"));
    EXPECT_EQ(r["cumulativeScore"], 0);
    // Whole objects are compared here, so an extra or missing key fails as well as a wrong number.
    EXPECT_EQ(r["randomLimits"], (Json{{"lower", 1}, {"upper", 10}, {"pUpper", 5}}));
    EXPECT_EQ(r["multiplier"], Json::array());
    EXPECT_EQ(r["countryName"], "India");
    EXPECT_EQ(r["authData"]["facebook"],
              (Json{{"id", "100000000000042"}, {"access_token", "EAAtoken"}, {"expiration_date", "2015-01-30T13:06:11.000Z"}}));
}

TEST(TwitterSignIn, LogInRecordCarriesTheAccessButNeverTheConsumerSecret) {
    SignInHarness h;
    auto& tw = h.app->utility.twitterHandler;
    auto& link = tw.link();
    // loginRecord reads the account and its access from the link, so these four fields must be set
    // before the call.
    link.userID = "123456789012";
    link.screenName = "ada";
    link.accessToken = "at-1";
    link.accessTokenSecret = "ats-1";
    const Json r = tw.loginRecord("Nepal");
    EXPECT_EQ(r["twitter_id"], "123456789012");
    EXPECT_EQ(r["name"], "ada");
    // No picture address is set at this point, so the image has no url and photoTag is -1, where
    // the Facebook record has 0.
    EXPECT_EQ(r["photoTag"], -1);
    EXPECT_EQ(r["image"], (Json{{"__type", "Object"}, {"userType", "Twitter"}}));
    EXPECT_EQ(r["countryName"], "Nepal");
    EXPECT_EQ(r["multiplier"], Json::array());
    const Json& auth = r["authData"]["twitter"];
    EXPECT_EQ(auth["id"], "123456789012");
    EXPECT_EQ(auth["screen_name"], "ada");
    EXPECT_EQ(auth["auth_token"], "at-1");
    EXPECT_EQ(auth["auth_token_secret"], "ats-1");
    // The key's value depends on the app's configuration, so its presence is enough. The secret
    // signs requests on behalf of the whole app and must not travel in a player's record.
    EXPECT_TRUE(auth.contains("consumer_key"));
    EXPECT_FALSE(auth.contains("consumer_secret"));
}

TEST(OAuthSignature, MatchesTheWellKnownHmacSha1Example) {
    // The parameters are passed unsorted and unencoded on purpose. OAuth 1.0a sorts and
    // percent-encodes them before hashing, so the expected digest comes out only if the function
    // does both.
    const tessel::OAuthParams params{
        {"status", "Hello Ladies + Gentlemen, a signed OAuth request!"},
        {"include_entities", "true"},
        {"oauth_consumer_key", "xvz1evFS4wEEPTGEFPHBog"},
        {"oauth_nonce", "kYjzVBB8Y0ZFabxSWbWovY3uYSQ2pTgmZeNu2VS4cg"},
        {"oauth_signature_method", "HMAC-SHA1"},
        {"oauth_timestamp", "1318622958"},
        {"oauth_token", "379629081-TrCcUDmFiGpMDrEGElAFRpVFFO2IwXVlP3tqZFKd"},
        {"oauth_version", "1.0"},
    };
    // The two secrets, joined by an ampersand, form the HMAC key, so swapping them changes the
    // result. In the base string checked afterwards, the query's b=1%202 is decoded to "1 2",
    // encoded again, and then encoded once more as part of the whole, which gives b%3D1%25202.
    EXPECT_EQ(tessel::oauthSignature("POST", "https://api.twitter.com/1/statuses/update.json", params,
                                     "kAcSOqF21Fu85e7zjz7ZN2U4ZRhfV3WpwPAoE3Z7kBw",
                                     "LswwdoUaIvS8ltyTt5jkRh4J50vUPVVHtR2YPi5kE"),
              "tnnArxj06cWHq44gCs1OSKk/jLY=");
    // The query is signed too, and the default port and the host's case are not.
    EXPECT_EQ(tessel::oauthBaseString("GET", "HTTP://Api.Test:80/a?b=1%202", {{"c", "~"}}),
              "GET&http%3A%2F%2Fapi.test%2Fa&b%3D1%25202%26c%3D~");
}

// A TwitterLink against the fake transport, its reports recorded.
struct LinkHarness {
    static constexpr const char* kCallback = "https://wickora.test/twitter-return";
    SignInHarness h;
    std::vector<TwitterReport> reports;
    // Declared last so that it is destroyed first, while the engine and the report list its
    // callback writes to still exist.
    std::unique_ptr<TwitterLink> link;

    LinkHarness() { make(); }
    // Calling this again acts as a restart of the link: the app and its storage stay, so the new
    // link finds what an earlier one saved. The reports stay too, and a test that wants just the
    // new ones clears them first.
    void make() {
        link = std::make_unique<TwitterLink>(
            h.app->engine,
            TwitterLinkOptions{.consumerKey = "ck", .consumerSecret = "cs", .url = kCallback,
                               .apiUrl = "https://twitter.test/", .width = 319, .height = 479, .centreX = 160,
                               .centreY = 277},
            [this](const TwitterReport& r) { reports.push_back(r); });
    }
    // Keeps the order and any repeats, so comparing with a list also proves that nothing else was
    // reported.
    std::vector<std::string> phases() const {
        std::vector<std::string> out;
        for (const auto& r : reports) out.push_back(r.phase);
        return out;
    }
    // Removed views stay in the platform's list, so they are skipped here. A null result means
    // that no page is open.
    tessel::headless::HeadlessWebView* webView() {
        auto views = h.platform().webViews();
        for (auto* v : views)
            if (!v->removed) return v;
        return nullptr;
    }
    // Runs the web log-in up to the authorisation page.
    tessel::headless::HeadlessWebView* toAuthorisationPage() {
        link->authorise();
        h.advance(50);
        // EXPECT is used because an ASSERT cannot return from a function that has a result. If the
        // log-in stalls, the caller gets null and has to check for it.
        EXPECT_TRUE(h.transport().respondTo("/oauth/request_token",
                                            tessel::FakeReply{200, "oauth_token=RT&oauth_token_secret=RTS&oauth_callback_confirmed=true"}));
        h.advance(50);
        return webView();
    }
};

// The rows share one handler and depend on their order: the second needs the picture fetched by
// the first, and the third needs that picture still held when the account changes from 42 to 77.
TEST(TwitterHandlerLogIn, TimelineGivesTheAccountsPictureAndEveryAnswerEndsTheCover) {
    struct Case {
        std::string userId;
        tessel::FakeReply timeline;
        std::optional<std::string> url;  // the picture address afterwards
    };
    const std::string pic = "https://pbs.test/ada.png";
    const std::vector<Case> cases{
        {"42", tessel::FakeReply{200, R"([{"user":{"profile_image_url_https":")" + pic + R"("}}])"}, pic},
        {"42", tessel::FakeReply{200, "[]"}, pic},        // the same account keeps its picture
        {"77", tessel::FakeReply{200, "[]"}, std::nullopt},  // another account never shows it
        {"77", tessel::FakeReply{401, R"({"errors":[]})"}, std::nullopt},
    };
    SignInHarness h;
    auto& tw = h.app->utility.twitterHandler;
    for (const auto& c : cases) {
        // With an access token present the handler skips the web page and asks for the timeline
        // directly.
        tw.link().accessToken = "AT";
        tw.link().userID = c.userId;
        tw.link().screenName = "ada";
        int calls = 0;
        tw.loginWithTwitterOnParse([&calls] { ++calls; });
        EXPECT_TRUE(tw.coverShown());
        h.advance(50);
        ASSERT_TRUE(h.transport().respondTo("/statuses/user_timeline.json", c.timeline));
        h.advance(50);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(tw.coverShown());
        // A missing url is mapped to nullopt, so it cannot be confused with an address that is
        // present but empty.
        EXPECT_EQ(tw.picture.contains("url") ? std::optional(tw.picture["url"].get<std::string>()) : std::nullopt, c.url)
            << "user " << c.userId << " status " << c.timeline.status;
    }
    const auto asked = h.requestsTo("/statuses/user_timeline.json");
    ASSERT_FALSE(asked.empty());
    // One entry is enough, because the picture address sits in the user object inside it.
    EXPECT_NE(asked[0]->request.url.find("user_timeline.json?screen_name=ada&count=1"), std::string::npos);
}

TEST(TwitterHandlerLogIn, BackOnTheCoverMakesALateAccessTokenOpenNothing) {
    SignInHarness h;
    auto& tw = h.app->utility.twitterHandler;
    int calls = 0;
    tw.loginWithTwitterOnParse([&calls] { ++calls; });
    h.advance(50);
    ASSERT_TRUE(h.transport().respondTo("/oauth/request_token", tessel::FakeReply{200, "oauth_token=RT&oauth_token_secret=S"}));
    h.advance(50);
    auto views = h.platform().webViews();
    ASSERT_FALSE(views.empty());
    // A false result means that the link took the address for itself and the page does not load
    // it. The exchange for the access token starts from here.
    EXPECT_FALSE(views.back()->navigate(tw.keys().callbackUrl + "?oauth_token=RT&oauth_verifier=V"));
    h.advance(50);
    ASSERT_TRUE(h.run("tap-at 30 18"));  // the cover's back button, while the exchange runs
    ASSERT_TRUE(h.transport().respondTo("/oauth/access_token",
                                        tessel::FakeReply{200, "oauth_token=AT&oauth_token_secret=ATS&user_id=1&screen_name=a"}));
    h.advance(100);
    // The late reply is a valid one, so the absent timeline request and the uncalled callback show
    // that backing out ended the log-in, not a failed exchange.
    EXPECT_TRUE(h.requestsTo("/statuses/user_timeline.json").empty());
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(tw.coverShown());
}

// Splits an Authorization header into its decoded pairs. For OAuth a="1", b="2" the search starts
// at the blank after the scheme, reads a, then continues behind the closing quote of its value.
std::map<std::string, std::string> oauthHeader(const tessel::HttpRequest& r) {
    std::map<std::string, std::string> out;
    const std::string h = header(r, "Authorization");
    std::size_t at = h.find(' ');
    while (at != std::string::npos && at < h.size()) {
        const auto eq = h.find("=\"", at);
        if (eq == std::string::npos) break;
        // Values are percent-encoded, so the next quote is the one that closes the value.
        const auto end = h.find('"', eq + 2);
        // From the second pair on, this piece still holds the separator: in the example it is "
        // b", and the loop below strips it to "b".
        std::string key = h.substr(at + 1, eq - at - 1);
        while (!key.empty() && (key.front() == ' ' || key.front() == ',')) key.erase(0, 1);
        // The made-up name v lets the form parser do the percent-decoding, which turns %2B in a
        // base64 signature back into a plus sign.
        const auto decoded = tessel::parseFormEncoded("v=" + h.substr(eq + 2, end - eq - 2));
        out[key] = decoded.empty() ? "" : decoded[0].second;
        at = end + 1;
    }
    return out;
}

TEST(TwitterWebLogIn, CallbackIsCaughtAndExchangedWithTheRequestTokenSecret) {
    LinkHarness t;
    auto* page = t.toAuthorisationPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->loaded.front(), "https://twitter.test/oauth/authorize?oauth_token=RT");
    EXPECT_DOUBLE_EQ(page->y, 277);

    // A page that only carries the callback address in its own query is loaded, not taken.
    const std::string lure = "https://evil.test/x?next=" + std::string(LinkHarness::kCallback) + "?oauth_token=RT&oauth_verifier=V";
    EXPECT_TRUE(page->navigate(lure));
    // This address begins with the whole callback address but goes on with another path, so a bare
    // prefix comparison would wrongly accept it.
    EXPECT_TRUE(page->navigate(std::string(LinkHarness::kCallback) + "-other?oauth_token=RT&oauth_verifier=V"));
    EXPECT_TRUE(t.h.requestsTo("/oauth/access_token").empty());

    EXPECT_FALSE(page->navigate(std::string(LinkHarness::kCallback) + "?oauth_token=RT&oauth_verifier=V"));
    t.h.advance(50);
    auto exchanges = t.h.requestsTo("/oauth/access_token");
    ASSERT_EQ(exchanges.size(), 1u);
    const auto& req = exchanges[0]->request;
    auto oauth = oauthHeader(req);
    EXPECT_EQ(oauth["oauth_token"], "RT");
    EXPECT_EQ(oauth["oauth_verifier"], "V");
    // Rebuilds the signature from what was sent. The signature cannot sign itself, so it is left
    // out, while the verifier is included. RTS comes from the request token reply, so signing
    // without that secret would not match.
    tessel::OAuthParams signedParams;
    for (const auto& [k, v] : oauth)
        if (k != "oauth_signature") signedParams.emplace_back(k, v);
    EXPECT_EQ(oauth["oauth_signature"], tessel::oauthSignature("POST", req.url, signedParams, "cs", "RTS"));

    ASSERT_TRUE(t.h.transport().respondTo("/oauth/access_token",
                                          tessel::FakeReply{200, "oauth_token=AT&oauth_token_secret=ATS&user_id=42&screen_name=ada"}));
    t.h.advance(50);
    EXPECT_EQ(t.phases(), std::vector<std::string>{"authorised"});
    EXPECT_EQ(t.link->screenName, "ada");
    const auto kept = t.h.platform().credentials().get(TwitterLink::kCredentialName);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(Json::parse(*kept)["accessTokenSecret"], "ATS");

    // The next run finds the access and skips the page.
    t.reports.clear();
    // The stored access is picked up by the new link, which then reports authorised without any
    // reply from the transport.
    t.make();
    t.link->authorise();
    t.h.advance(50);
    EXPECT_EQ(t.phases(), std::vector<std::string>{"authorised"});
    EXPECT_TRUE(t.h.requestsTo("/oauth/request_token").size() == 1u) << "no second web log-in";
}

TEST(TwitterWebLogIn, RefusalFailsAndBackOutKeepsALateReplyFromOpeningAPage) {
    LinkHarness refused;
    auto* page = refused.toAuthorisationPage();
    ASSERT_NE(page, nullptr);
    // A callback with denied in place of a verifier ends the log-in as failed, with nothing to
    // exchange.
    EXPECT_FALSE(page->navigate(std::string(LinkHarness::kCallback) + "?denied=RT"));
    refused.h.advance(50);
    EXPECT_EQ(refused.phases(), std::vector<std::string>{"failed"});
    EXPECT_TRUE(refused.h.requestsTo("/oauth/access_token").empty());

    LinkHarness late;
    late.link->authorise();
    late.h.advance(50);
    late.link->removeWebView();  // the cover's back button
    // The request had already left when the player backed out, so it can still be answered. The
    // reply must open no page, and backing out is not reported as a failure either.
    ASSERT_TRUE(late.h.transport().respondTo("/oauth/request_token", tessel::FakeReply{200, "oauth_token=RT&oauth_token_secret=S"}));
    late.h.advance(50);
    EXPECT_EQ(late.webView(), nullptr);
    EXPECT_TRUE(late.reports.empty());
}

TEST(TwitterWebLogIn, OldPlainFileAccessMovesIntoProtectedStorageAndGoesOnDeauthorise) {
    LinkHarness t;
    const auto& dirs = t.h.app->engine.directories();
    // The file has to exist before make(), because a link looks for it while being constructed and
    // the harness has already built one without it.
    ASSERT_TRUE(tessel::files::write(dirs, TwitterLink::kFallbackFile, tessel::BaseDir::Documents,
                                     R"({"accessToken":"AT","accessTokenSecret":"ATS","id":"42","screenName":"ada"})"));
    t.make();
    EXPECT_TRUE(t.link->isAuthorised());
    EXPECT_EQ(t.link->userID, "42");
    EXPECT_FALSE(tessel::files::exists(dirs, TwitterLink::kFallbackFile, tessel::BaseDir::Documents));
    EXPECT_TRUE(t.h.platform().credentials().get(TwitterLink::kCredentialName).has_value());

    // Clears the access in memory and in protected storage. It is also the sole report, so loading
    // the old file was silent.
    t.link->deauthorise();
    EXPECT_FALSE(t.link->isAuthorised());
    EXPECT_FALSE(t.h.platform().credentials().get(TwitterLink::kCredentialName).has_value());
    EXPECT_EQ(t.phases(), std::vector<std::string>{"deauthorised"});
}

}  // namespace
}  // namespace wickora::test
