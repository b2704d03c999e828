#pragma once
// The one Facebook sign-in handler `utility.facebookHandler`: the platform's Facebook log-in and
// Graph "me" request, then a backend log-in with the Facebook authentication data, which signs
// the person up or in.
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace wickora {

class App;
using Json = nlohmann::json;

// The Graph record's updated_time as a Unix time when it is a number (or numeric text), else
// `now`, written in UTC like 2015-01-30T13:06:11.000Z.
std::string facebookExpirationDate(const Json& updatedTime, std::time_t now);

class FacebookHandler {
public:
    using GraphCallback = std::function<void(const Json& me)>;

    FacebookHandler(App& app, std::string fbAppId, GraphCallback callBack = {});

    // Starts the platform's log-in; callBack hears the Graph "me" record once it arrived.
    void loginWithFacebookOnParse(std::vector<std::string> permissions = {"public_profile"}, GraphCallback callBack = {});
    // Signs in on the backend with the chosen country; the completion gets the log-in's response
    // record completed with the Facebook name and picture.
    void loginToParse(const std::string& countryName, std::function<void(const Json& record)> completion);
    void logoutFacebook();

    // The log-in record the backend gets for the last Graph reply and token.
    Json loginRecord(const std::string& countryName) const;
    Json pictureRecord() const;
    const std::string& appId() const { return facebookAppID; }

    Json mainEventResponse = Json::object();
    std::string fbAccessTokens;
    std::string facebookAppID;
    GraphCallback callBack;
    bool isLogin = false;

private:
    void requestMe();
    App& app_;
};

}  // namespace wickora
