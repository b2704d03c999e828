/*
 * Takes a player through the Twitter log-in and then, as a separate step, through the backend
 * log-in. loginWithTwitterOnParse puts up the cover and starts the client, whose reports all
 * arrive in onReport: an authorisation starts the timeline lookup, and the lookup's end closes the
 * cover and runs callBack. waiting_ and lookingUp_ decide which reports still count. loginToParse
 * builds its record from the client's access and the picture, so it belongs after that callback.
 */
#include "utilities/TwitterHandler.h"

#include "App.h"
#include "display/Image.h"

namespace wickora {

namespace {
constexpr int kOffline = -1;
constexpr double kBarHeight = 37;
}  // namespace

TwitterHandler::TwitterHandler(App& app, TwitterKeys keys, std::function<void()> defaultCallBack)
    : callBack(std::move(defaultCallBack)), app_(app), keys_(std::move(keys)) {
    // Built from keys_, because the constructor's own parameter has already been moved from.
    TwitterLinkOptions options{.consumerKey = keys_.consumerKey,
                               .consumerSecret = keys_.consumerSecret,
                               .url = keys_.callbackUrl,
                               .apiUrl = keys_.apiUrl,
                               .width = app._W - 1,
                               .height = app._H - 1,
                               .centreX = app._w,
                               .centreY = app._h + kBarHeight};
    client_ = std::make_unique<TwitterLink>(app.engine, std::move(options),
                                            [this](const TwitterReport& r) { onReport(r); });
}

TwitterHandler::~TwitterHandler() {
    // The back button on the cover holds a pointer to this handler, so the cover must not outlive
    // it.
    if (auto cover = cover_.lock()) cover->removeSelf();
}

void TwitterHandler::showCover() {
    // With a cover still up, the key saved earlier is kept: it is the one of the screen below,
    // while the current one may belong to the old cover.
    if (auto old = cover_.lock()) {
        old->removeSelf();
    } else {
        backKeyBefore_ = app_._globalBackButton;
    }
    auto cover = std::make_shared<tessel::Group>();
    auto& background = app_.utility.addBackground(*cover, app_._W, app_._H);
    // The cover takes every touch, so the log-in screen under it cannot be used meanwhile.
    background.addTouchListener([](const tessel::TouchEvent&) { return true; });
    NavBarOptions bar;
    bar.title = "Twitter";
    bar.logoNotRequired = true;
    bar.button = NavBarButton{.id = "back", .onRelease = [this](const ButtonEvent&) {
                                  // Clearing both flags first makes onReport drop whatever the
                                  // running requests still deliver; callBack is not run.
                                  waiting_ = false;
                                  lookingUp_ = false;
                                  closeWebView();
                                  return true;
                              }};
    app_.navBarModule.create(*cover, bar);
    app_.engine.stage().root().insert(cover);
    // Held weakly: the stage owns the cover, so coverShown turns false once it is gone from there.
    cover_ = cover;
}

void TwitterHandler::loginWithTwitterOnParse(std::function<void()> loginCallBack) {
    // An empty callback leaves the one from the constructor or an earlier call in place.
    if (loginCallBack) callBack = std::move(loginCallBack);
    waiting_ = true;
    // A timeline reply left over from an earlier attempt is then ignored until this log-in has
    // been authorised.
    lookingUp_ = false;
    showCover();
    client_->authorise();
}

void TwitterHandler::onReport(const TwitterReport& report) {
    if (!waiting_) return;  // the player has backed out: a late reply opens nothing
    if (report.phase == "authorised") {
        lookingUp_ = true;
        client_->getLastTweet(client_->screenName, "1");
        return;
    }
    // A refused or broken web log-in: the cover stays until the player presses back.
    if (!lookingUp_) return;
    lookingUp_ = false;
    // Another account than the picture's: its picture must not be shown for this one.
    if (picture.value("name", client_->userID) != client_->userID) {
        picture.erase("name");
        picture.erase("url");
    }
    const Json& tweets = report.response;
    if (report.phase == "Succeed" && tweets.is_array() && !tweets.empty() && tweets[0].is_object()) {
        const Json user = tweets[0].value("user", Json::object());
        picture["name"] = client_->userID;
        if (user.is_object() && user.contains("profile_image_url_https")) picture["url"] = user["profile_image_url_https"];
    }
    // Reached after a failed or empty lookup too: the access is already there, and the log-in goes
    // on without a new picture.
    waiting_ = false;
    closeWebView();
    if (callBack) callBack();
}

void TwitterHandler::closeWebView() {
    client_->removeWebView();
    // The back key is given back only while a cover exists, so a second call cannot overwrite a
    // key that another screen has set since.
    if (auto cover = cover_.lock()) {
        cover->removeSelf();
        app_._globalBackButton = backKeyBefore_;
    }
    cover_.reset();
}

// The picture record stays; onReport drops its name and url if a different account signs in next.
void TwitterHandler::logoutTwitter() { client_->destroy(); }

Json TwitterHandler::loginRecord(const std::string& countryName) const {
    const TwitterLink& c = *client_;
    // The doubled braces round "twitter" matter: they make an object with one key, where single
    // braces would make an array of two elements. The ids are empty strings until the client is
    // authorised.
    return {{"twitter_id", c.userID},
            {"name", c.screenName},
            {"photoTag", -1},
            {"image", picture},
            {"cumulativeScore", 0},
            {"randomLimits", {{"lower", 1}, {"upper", 10}, {"pUpper", 5}}},
            {"multiplier", Json::array()},
            {"countryName", countryName},
            {"authData",
             {{"twitter",
               {{"id", c.userID},
                {"screen_name", c.screenName},
                {"consumer_key", keys_.consumerKey},
                {"auth_token", c.accessToken},
                {"auth_token_secret", c.accessTokenSecret}}}}}};
}

void TwitterHandler::loginToParse(const Json& options, std::function<void(const Json&)> completion) {
    const std::string country = options.value("countryName", "");
    const Json record = loginRecord(country);
    app_.parse.loginUser(record, [this, record, country, completion](const Json& reply) {
        if (!isSuccess(reply)) {
            app_.activityIndicator.stop();
            // Of the failures, only code -1 reaches completion; a reply without a code counts as 0
            // and just stops the indicator.
            if (reply.value("code", 0) == kOffline && completion) completion(reply);
            return;
        }
        const std::string userId = reply["response"].value("objectId", "");
        // The result of this update is not looked at: completion follows either way, with the
        // log-in reply and the name, picture and country of the record laid over it.
        app_.parse.updateUser(userId, Json{{"countryName", country}}, [record, reply, country, completion](const Json&) {
            Json done = reply;
            done["response"]["name"] = record["name"];
            done["response"]["photoTag"] = -1;
            done["response"]["image"] = record["image"];
            done["response"]["countryName"] = country;
            if (completion) completion(done);
        });
    });
}

}  // namespace wickora
