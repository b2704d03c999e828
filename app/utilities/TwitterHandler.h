#pragma once
// The one Twitter sign-in handler `utility.twitterHandler`: shows a cover under the app's bar
// while TwitterLink runs the web log-in, looks up the player's picture in the timeline, then
// signs in on the backend with the Twitter authentication data. The consumer secret signs
// requests to Twitter only; it is never sent to the backend, which checks with its own.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "display/Group.h"
#include "utilities/TwitterLink.h"

namespace wickora {

class App;
using Json = nlohmann::json;

struct TwitterKeys {
    std::string consumerKey;
    std::string consumerSecret;
    std::string callbackUrl;
    std::string apiUrl;
};

class TwitterHandler {
public:
    TwitterHandler(App& app, TwitterKeys keys, std::function<void()> callBack = {});
    ~TwitterHandler();
    TwitterHandler(const TwitterHandler&) = delete;
    TwitterHandler& operator=(const TwitterHandler&) = delete;

    void loginWithTwitterOnParse(std::function<void()> callBack);
    // options: a record with countryName.
    void loginToParse(const Json& options, std::function<void(const Json& record)> completion);
    void logoutTwitter();
    void closeWebView();

    Json loginRecord(const std::string& countryName) const;
    const TwitterKeys& keys() const { return keys_; }
    TwitterLink& link() { return *client_; }
    bool coverShown() const { return !cover_.expired(); }

    // The Twitter picture record; name and url after a picture lookup.
    Json picture = {{"__type", "Object"}, {"userType", "Twitter"}};
    std::function<void()> callBack;

private:
    void onReport(const TwitterReport& report);
    void showCover();
    App& app_;
    TwitterKeys keys_;
    std::unique_ptr<TwitterLink> client_;
    std::weak_ptr<tessel::Group> cover_;
    std::function<void()> backKeyBefore_;  // the screen below's back key, given back with the cover
    bool waiting_ = false;    // a log-in runs and the player has not backed out of it
    bool lookingUp_ = false;  // the timeline lookup after an authorisation runs
};

}  // namespace wickora
