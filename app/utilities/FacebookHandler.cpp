/*
 * Signs a player in through two stages joined by the stored Graph record and access token. The
 * first gets the token from the platform, then the "me" record, and reports it through callBack.
 * The caller then starts the second, loginToParse(), which builds the backend record from those
 * stored values; on a new handler that has not been through the first stage, the id and token
 * would be empty. Failures in the first stage end in logoutFacebook() and do not reach callBack.
 */
#include "utilities/FacebookHandler.h"

#include "App.h"
#include "utilities/records.h"

namespace wickora {

namespace {

// The one failure code that loginToParse() passes on to its completion.
constexpr int kOffline = -1;

// Removes every slash at the end, so that the caller can add exactly one: "base//" becomes "base".
// Text made only of slashes becomes empty.
std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

}  // namespace

std::string facebookExpirationDate(const Json& updatedTime, std::time_t now) {
    std::time_t when = now;
    // The cast drops any fraction, which is why the milliseconds below are fixed text:
    // 1422623171.9 gives 2015-01-30T13:06:11.000Z.
    if (auto n = records::numberOf(updatedTime)) when = static_cast<std::time_t>(*n);
    std::tm utc{};
    gmtime_r(&when, &utc);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
    return buf;
}

FacebookHandler::FacebookHandler(App& app, std::string fbAppId, GraphCallback defaultCallBack)
    : facebookAppID(std::move(fbAppId)), callBack(std::move(defaultCallBack)), app_(app) {}

void FacebookHandler::loginWithFacebookOnParse(std::vector<std::string> permissions, GraphCallback graphCallBack) {
    // A callback given here replaces the stored one for later log-ins too; without one, the stored
    // one stays in use.
    if (graphCallBack) callBack = std::move(graphCallBack);
    if (permissions.empty()) permissions = {"public_profile"};
    // The platform answers later through this pointer, so the handler must outlive a pending
    // log-in.
    app_.engine.platform().facebook().login(facebookAppID, permissions, [this](const tessel::FacebookSession& s) {
        using Phase = tessel::FacebookSession::Phase;
        if (s.phase == Phase::LoginFailed) return logoutFacebook();
        if (s.phase != Phase::Login) return;  // cancelled: the log-in screen stays as it was
        fbAccessTokens = s.token;
        // The token goes into the authentication data of loginRecord(), so a log-in without one
        // counts as failed.
        if (fbAccessTokens.empty()) return logoutFacebook();
        requestMe();
    });
}

void FacebookHandler::requestMe() {
    app_.engine.platform().facebook().request("me", {}, [this](const Json& me, const std::string& error) {
        if (!error.empty() || !me.is_object()) return logoutFacebook();
        // Stored before callBack runs, so the callback can go straight on to loginToParse().
        mainEventResponse = me;
        isLogin = true;
        if (callBack) callBack(me);
    });
}

Json FacebookHandler::pictureRecord() const {
    const std::string id = mainEventResponse.value("id", "");
    return {{"__type", "Object"},
            {"userType", "Facebook"},
            {"name", id},
            {"url", withoutTrailingSlash(app_.settings.facebookUrl) + "/" + id + "/picture?type=large"}};
}

Json FacebookHandler::loginRecord(const std::string& countryName) const {
    const std::string id = mainEventResponse.value("id", "");
    // A missing time becomes null, which makes facebookExpirationDate() fall back to the current
    // time.
    const Json updated = mainEventResponse.contains("updated_time") ? mainEventResponse["updated_time"] : Json();
    // Lists of pairs that begin with text turn into JSON objects; the empty multiplier list has to
    // be written as Json::array(), because empty braces would not give an array.
    return {{"facebook_id", id},
            {"name", mainEventResponse.value("name", "")},
            {"photoTag", 0},
            {"image", pictureRecord()},
            {"cumulativeScore", 0},
            {"randomLimits", {{"lower", 1}, {"upper", 10}, {"pUpper", 5}}},
            {"multiplier", Json::array()},
            {"countryName", countryName},
            {"authData",
             {{"facebook",
               {{"id", id},
                {"access_token", fbAccessTokens},
                {"expiration_date", facebookExpirationDate(updated, std::time(nullptr))}}}}}};
}

// The completion is not called when the backend refuses, so a caller must not count on it for
// clean-up. The busy indicator is stopped here on failure, but on success it is left running for
// the caller.
void FacebookHandler::loginToParse(const std::string& countryName, std::function<void(const Json&)> completion) {
    const Json record = loginRecord(countryName);
    app_.parse.loginUser(record, [this, record, countryName, completion](const Json& reply) {
        if (!isSuccess(reply)) {
            // The client has alerted the backend's refusal; only a missing network is left to report.
            app_.activityIndicator.stop();
            if (reply.value("code", 0) == kOffline && completion) completion(reply);
            return;
        }
        const std::string userId = reply["response"].value("objectId", "");
        // The result of this update is not looked at: the completion gets the log-in reply either
        // way.
        app_.parse.updateUser(userId, Json{{"countryName", countryName}},
                              [record, reply, completion](const Json&) {
                                  Json done = reply;
                                  // The values just sent replace those in the reply, while its
                                  // other fields, such as the session token, stay as they came.
                                  done["response"]["facebook_id"] = record["facebook_id"];
                                  done["response"]["image"] = record["image"];
                                  done["response"]["photoTag"] = 0;
                                  done["response"]["name"] = record["name"];
                                  if (completion) completion(done);
                              });
    });
}

// The stored record and token keep their last values, so isLogin is what tells whether a log-in
// holds.
void FacebookHandler::logoutFacebook() {
    isLogin = false;
    app_.engine.platform().facebook().logout();
}

}  // namespace wickora
