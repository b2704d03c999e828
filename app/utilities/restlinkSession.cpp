// The session store: the signed-in player's identity in the store "parse", written through at
// every change; the session token lives only in the protected credential storage.
#include "scene/SceneManager.h"
#include "utilities/records.h"
#include "utilities/restlink.h"

namespace wickora {

namespace {

// A stored value of another type counts as absent, where get<std::string>() would throw on it.
std::optional<std::string> textIn(const tessel::KeyValueStore& store, const char* key) {
    auto v = store.get(key);
    if (v.is_string()) return v.get<std::string>();
    return std::nullopt;
}

// Only null counts as absent. The type is not checked here, so the caller has to pass the value
// through the records functions before keeping it.
std::optional<Json> jsonIn(const tessel::KeyValueStore& store, const char* key) {
    auto v = store.get(key);
    if (v.is_null()) return std::nullopt;
    return v;
}

// Stored texts are held to sane lengths, also those an older version wrote.
std::optional<std::string> bounded(std::optional<std::string> v, std::size_t limit = records::kMaxTextLength) {
    // Nothing in gives nothing out, so a setter can still clear its field through this.
    if (v) *v = records::capped(std::move(*v), limit);
    return v;
}

// The type is tested first, so a number stored as text counts as absent. A number that intOf
// cannot turn into an int gives nothing as well.
std::optional<int> intIn(const tessel::KeyValueStore& store, const char* key) {
    auto v = store.get(key);
    if (v.is_number()) return records::intOf(v);
    return std::nullopt;
}

}  // namespace

// Fills the members directly and not through the setters, so loading does not write the values
// back. Each value passes the same limits as in its setter, since the store may hold something
// longer.
void RestClient::restoreSession() {
    auto& credentials = engine_.platform().credentials();
    sessionToken = credentials.get(kSessionTokenCredential);
    // Older versions kept the token in the store: move it into the protected storage, and only
    // drop it from the store once it is safely there.
    if (auto old = textIn(store_, "sessionToken")) {
        // A token in the protected storage wins, and the old copy is just dropped. Without one,
        // the old token is moved, and erased from the store only after the write succeeded.
        if (!sessionToken) {
            if (credentials.set(kSessionTokenCredential, *old)) {
                sessionToken = old;
                store_.erase("sessionToken");
            } else {
                // The session goes on with the old token, and its copy stays in the store, so the
                // next restoreSession tries the move again.
                sessionToken = old;
                log("parse: the session token could not be moved to the protected storage yet");
            }
        } else {
            store_.erase("sessionToken");
        }
    }
    userId = bounded(textIn(store_, "userId"), records::kMaxIdLength);
    installationId = bounded(textIn(store_, "installationId"), records::kMaxIdLength);
    name = bounded(textIn(store_, "name"));
    username = bounded(textIn(store_, "username"));
    userEmail = bounded(textIn(store_, "userEmail"));
    userCountry = bounded(textIn(store_, "userCountry"));
    auto storedImage = jsonIn(store_, "image");
    // An absent picture and one that cappedPicture gives nothing for both leave image empty.
    image = storedImage ? records::cappedPicture(*storedImage) : std::nullopt;
    photoTag = intIn(store_, "userPhotoTag");
    auto storedMultipliers = jsonIn(store_, "userMultiplier");
    userMultiplier = storedMultipliers ? records::cappedMultipliers(*storedMultipliers) : std::nullopt;
}

// Clearing a value erases its key and stores no empty text, so restoreSession finds it absent and
// not as "".
void RestClient::writeText(const char* key, const std::optional<std::string>& value) {
    if (value) {
        store_.set(key, *value);
    } else {
        store_.erase(key);
    }
}

void RestClient::writeJson(const char* key, const std::optional<Json>& value) {
    // A JSON null is erased too, which matches jsonIn, where null reads as absent.
    if (value && !value->is_null()) {
        store_.set(key, *value);
    } else {
        store_.erase(key);
    }
}

// The member changes before the storage is written. If the write fails, the new token therefore
// still holds for this run, and the failure is reported through the log and saveFailed, not
// through the return value. Passing nothing removes the stored token.
std::optional<std::string> RestClient::setSessionToken(std::optional<std::string> token) {
    sessionToken = std::move(token);
    auto& credentials = engine_.platform().credentials();
    bool ok = sessionToken ? credentials.set(kSessionTokenCredential, *sessionToken)
                           : credentials.remove(kSessionTokenCredential);
    if (!ok) {
        log("parse: the protected credential storage could not be written");
        engine_.events().saveFailed.emit("the session token");
    }
    return sessionToken;
}

// Like the other text setters, this limits the value first, then keeps and stores that same
// result, so memory and store agree. The return value is what was kept, which can differ from what
// was passed.
std::optional<std::string> RestClient::setUserId(std::optional<std::string> v) {
    userId = bounded(std::move(v), records::kMaxIdLength);
    writeText("userId", userId);
    return userId;
}
// Uses the id limit, as restoreSession does; the two must stay equal, or a value would change at
// the next start.
std::optional<std::string> RestClient::setInstallationId(std::optional<std::string> v) {
    installationId = bounded(std::move(v), records::kMaxIdLength);
    writeText("installationId", installationId);
    return installationId;
}
std::optional<std::string> RestClient::setName(std::optional<std::string> v) {
    name = bounded(std::move(v));
    writeText("name", name);
    return name;
}
std::optional<std::string> RestClient::setUsername(std::optional<std::string> v) {
    username = bounded(std::move(v));
    writeText("username", username);
    return username;
}
std::optional<std::string> RestClient::setUserEmail(std::optional<std::string> v) {
    userEmail = bounded(std::move(v));
    writeText("userEmail", userEmail);
    return userEmail;
}
std::optional<std::string> RestClient::setUserCountry(std::optional<std::string> v) {
    userCountry = bounded(std::move(v));
    writeText("userCountry", userCountry);
    return userCountry;
}
// If cappedPicture gives nothing, the stored picture is erased too, so an earlier one does not
// come back at the next start.
void RestClient::setUserImage(std::optional<Json> v) {
    image = v ? records::cappedPicture(*v) : std::nullopt;
    writeJson("image", image);
}
void RestClient::setUserPhotoTag(std::optional<int> v) {
    photoTag = v;
    // The number is wrapped as JSON so that intIn can read it back as a number. A tag of 0 is
    // stored like any other; only an absent tag erases the key.
    writeJson("userPhotoTag", photoTag ? std::optional<Json>(*photoTag) : std::nullopt);
}
void RestClient::setUserMultiplier(std::optional<Json> v) {
    userMultiplier = v ? records::cappedMultipliers(*v) : std::nullopt;
    writeJson("userMultiplier", userMultiplier);
}

bool RestClient::isUserLogin() const {
    // getUsername never gives nothing ("Guest"), so this is: a token and a user id are held.
    return getSessionToken().has_value() && getUserId().has_value() && !getUsername().empty();
}

// For a guest this starts a 250 ms fade to the login scene and returns true, so the caller knows
// to stop what it was doing. For anyone else it returns false and changes nothing.
bool RestClient::isGuestUserAlert() {
    if (!isGuestUser()) return false;
    tessel::SceneOptions options;
    options.effect = tessel::SceneEffect::Fade;
    options.timeMs = 250;
    engine_.scenes().gotoScene("LoginScene", options);
    return true;
}

// Every field goes through its setter, so one passed as nothing erases what the previous player
// left. Each setter writes by itself: a token that could not be stored does not stop the rest. The
// installation id is not touched.
void RestClient::saveUserCredentials(const Credentials& c) {
    setSessionToken(c.sessionToken);
    setUserId(c.userObjId);
    setUsername(c.userName);
    setName(c.name);
    setUserEmail(c.email);
    setUserCountry(c.countryName);
    setUserImage(c.userImage);
    setUserPhotoTag(c.userPhotoTag);
    setUserMultiplier(c.multiplier);
}

// Must clear every field that saveUserCredentials sets, or the next player would inherit it; a
// field added there belongs here too. The installation id stays, so it outlives a sign-out.
void RestClient::deleteUserCredentials() {
    setSessionToken(std::nullopt);
    setUserId(std::nullopt);
    setUsername(std::nullopt);
    setName(std::nullopt);
    setUserCountry(std::nullopt);
    setUserEmail(std::nullopt);
    setUserImage(std::nullopt);
    setUserPhotoTag(std::nullopt);
    setUserMultiplier(std::nullopt);
}

namespace {

// A null counts as missing: {"id":null} fails for "id". Empty texts and values of an unexpected
// type pass, as only presence is tested. The object test comes first because at() with a key
// throws on other types.
bool hasAll(const Json& params, std::initializer_list<const char*> keys) {
    if (!params.is_object()) return false;
    for (const char* k : keys) {
        if (!params.contains(k) || params.at(k).is_null()) return false;
    }
    return true;
}

// A name the params lack is left out: a null would erase the player's name on the backend.
void addNameIfGiven(Json& body, const Json& params) {
    if (params.contains("name") && !params.at("name").is_null()) body["name"] = params.at("name");
}

}  // namespace

// Sends the link as an update of the signed-in user. Both checks return kNotSent after a log line,
// and the callback is then not called. They must come first: at() throws on a missing key, and
// userId is dereferenced in the call.
RequestId RestClient::linkWithFacebook(const Json& params, ParseCallback callback, const tessel::Lifetime* owner) {
    if (!hasAll(params, {"id", "access_token", "expiration_date"})) {
        log("parse.linkWithFacebook needs params with id, access_token and expiration_date");
        return kNotSent;
    }
    if (!userId) {
        log("parse.linkWithFacebook needs a signed-in user to link to");
        return kNotSent;
    }
    // The id goes in twice, as a field of the user and inside authData. The doubled braces matter:
    // without the outer pair, {"facebook", {...}} would become a two-element array and not an
    // object.
    Json body{{"facebook_id", params.at("id")},
              {"authData",
               {{"facebook",
                 {{"id", params.at("id")},
                  {"access_token", params.at("access_token")},
                  {"expiration_date", params.at("expiration_date")}}}}}};
    addNameIfGiven(body, params);
    return updateUser(*userId, body, std::move(callback), owner);
}

RequestId RestClient::linkWithTwitter(const Json& params, ParseCallback callback, const tessel::Lifetime* owner) {
    if (!hasAll(params, {"id", "screenName", "consumerKey", "consumerSecret", "authToken", "authTokenSecret"})) {
        log("parse.linkWithTwitter needs params with id, screenName, consumerKey, consumerSecret, authToken and "
            "authTokenSecret");
        return kNotSent;
    }
    if (!userId) {
        log("parse.linkWithTwitter needs a signed-in user to link to");
        return kNotSent;
    }
    // The camelCase params are renamed to snake_case for the backend. The key, secret and token
    // names used here are also in kSecretKeys, so describeRequest hides them; renaming one means
    // changing both places.
    Json body{{"twitter_id", params.at("id")},
              {"authData",
               {{"twitter",
                 {{"id", params.at("id")},
                  {"screen_name", params.at("screenName")},
                  {"consumer_key", params.at("consumerKey")},
                  {"consumer_secret", params.at("consumerSecret")},
                  {"auth_token", params.at("authToken")},
                  {"auth_token_secret", params.at("authTokenSecret")}}}}}};
    addNameIfGiven(body, params);
    // The callback is moved only here, after the checks, and receives the answer to the user
    // update.
    return updateUser(*userId, body, std::move(callback), owner);
}

}  // namespace wickora
