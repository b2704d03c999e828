#pragma once
// The app's Twitter client: OAuth 1.0a web log-in in the platform's web view (request token,
// the authorisation page, the callback caught before it loads, the access-token exchange), the
// user timeline, and the access kept between runs in the protected credential storage.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Engine.h"
#include "net/OAuth1.h"

namespace wickora {

using Json = nlohmann::json;

struct TwitterReport {
    std::string phase;  // "authorised", "failed", "deauthorised", "Succeed"
    Json response;      // timeline reports: the decoded reply
};
using TwitterListener = std::function<void(const TwitterReport&)>;

struct TwitterLinkOptions {
    std::string consumerKey, consumerSecret;
    std::string url;     // the callback address
    std::string apiUrl;  // Twitter's API address
    double width = 0, height = 0;
    double centreX = 0, centreY = 0;  // where the web view is centred
};

class TwitterLink {
public:
    // The access kept between runs, under this name in the protected credential storage.
    static constexpr const char* kCredentialName = "twitter.access";
    // An older record of the access in the documents directory: read once, then moved.
    static constexpr const char* kFallbackFile = "twitter.dat";
    static constexpr const char* apiVersion = "1.1";

    TwitterLink(tessel::Engine& engine, TwitterLinkOptions options, TwitterListener listener);
    ~TwitterLink();
    TwitterLink(const TwitterLink&) = delete;
    TwitterLink& operator=(const TwitterLink&) = delete;

    void authorise();
    bool isAuthorised() const { return !accessToken.empty(); }
    void getLastTweet(const std::string& screenName, const std::string& count);
    void removeWebView();
    void deauthorise();
    void destroy() { deauthorise(); }

    // Whether an address is the callback's: it must begin with the callback address, followed by
    // its end, a query or a fragment. A page that only mentions it in its own query is not.
    bool isCallback(const std::string& address) const;
    tessel::OAuth1Signer& signer() { return signer_; }

    std::string accessToken, accessTokenSecret, userID, screenName;
    bool notShowWebView = false;

private:
    bool onNavigate(const tessel::UrlRequestEvent& event);
    void exchange(const std::string& query);
    void report(std::string phase, Json response = nullptr);
    std::string endpoint(const std::string& path) const;
    void loadAccess();
    void saveAccess();
    void forgetAccess();

    tessel::Engine& engine_;
    TwitterLinkOptions options_;
    TwitterListener listener_;
    tessel::OAuth1Signer signer_;
    std::shared_ptr<tessel::WebView> webView_;
    std::string requestTokenSecret_;
    tessel::Lifetime life_;
};

}  // namespace wickora
