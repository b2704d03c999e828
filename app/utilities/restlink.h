#pragma once
// The backend client `parse`: every request to the Parse REST interface goes through it. An
// operation returns its request id at once and later hands exactly one response record (a JSON
// object: name, requestId, requestType, response, results, code, error) to its completion; a
// record is a success exactly when it has no "error". The client alerts the backend's error
// texts itself (never code 101), recognises a missing network (code -1) and keeps the session
// token of any reply that brings one, before the completion runs. An operation given an owner
// drops its completion (and progress records) once that owner's lifetime has ended; the client's
// own handling of the reply still happens.
//
// The same object is the session store (the store "parse"): the signed-in player's identity,
// persisted at every change, with the session token only in the protected credential storage.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Engine.h"
#include "core/Signal.h"
#include "storage/Directories.h"
#include "utilities/OfflineText.h"

namespace wickora {

class ShowAlertHandler;

using Json = nlohmann::json;
using ParseCallback = std::function<void(const Json& record)>;
using RequestId = tessel::RequestId;
// What a refused operation returns: nothing was sent.
inline constexpr RequestId kNotSent = 0;

inline bool isSuccess(const Json& record) { return !record.contains("error"); }

struct ParseConfig {
    std::string appId;
    std::string apiKey;
};

struct UploadMeta {
    std::string filename;  // required
    tessel::BaseDir baseDir = tessel::BaseDir::Temporary;
};

// What a successful log-in leaves for the session store (absent fields are stored as absent).
struct Credentials {
    std::optional<std::string> sessionToken;
    std::optional<std::string> userObjId;
    std::optional<std::string> userName;
    std::optional<std::string> name;
    std::optional<std::string> email;
    std::optional<std::string> countryName;
    std::optional<Json> userImage;
    std::optional<int> userPhotoTag;
    std::optional<Json> multiplier;
    // Carried by the flows, not stored.
    std::optional<std::string> installationId;
    std::optional<std::string> deviceToken;
};

class RestClient {
public:
    // Constants of the client.
    static constexpr const char* ERROR = "ERROR";
    static constexpr int EXPIRED = 101;
    static constexpr const char* OBJECT = "classes";
    static constexpr const char* USER = "users";
    static constexpr const char* LOGIN = "login";
    static constexpr const char* ANALYTICS = "events";
    static constexpr const char* INSTALLATION = "installations";
    static constexpr const char* CLOUD = "functions";
    static constexpr const char* FILE = "files";
    static constexpr const char* ROLE = "roles";
    static constexpr const char* PUSH = "push";
    static constexpr const char* USER_CLASS = "_User";
    static constexpr const char* ROLE_CLASS = "_Role";
    static constexpr const char* POST = "POST";
    static constexpr const char* GET = "GET";
    static constexpr const char* PUT = "PUT";
    static constexpr const char* DELETE = "DELETE";
    static constexpr const char* TEXT = "text/plain";
    static constexpr const char* PNG = "image/png";
    static constexpr const char* JPG = "image/jpeg";
    static constexpr const char* MOV = "video/quicktime";
    static constexpr const char* M4V = "video/x-m4v";
    static constexpr const char* MP4 = "video/mp4";

    // Texts of the client.
    static constexpr const char* kOfflineMessage = kOfflineText;
    static constexpr const char* kEmailTakenMessage =
        "Your provided email address is already in use. Please sign in with it or use another valid email address.";
    static constexpr const char* kUsernameTakenMessage = "Provided username is already taken, please try again.";
    static constexpr const char* kInvalidEmailMessage = "Please enter valid email.";
    // Code for a reply the client cannot read (Parse's own "invalid JSON").
    static constexpr int kInvalidReplyCode = 107;
    // The name the session token has in the protected credential storage.
    static constexpr const char* kSessionTokenCredential = "parse.sessionToken";

    // Opens the store "parse" and restores the session (moving an old token out of the store).
    RestClient(tessel::Engine& engine, ShowAlertHandler& alerts, std::string endpoint);
    ~RestClient();
    RestClient(const RestClient&) = delete;
    RestClient& operator=(const RestClient&) = delete;

    void init(const ParseConfig& config);
    std::string getEndpoint(const std::string& path) const { return endpoint + path; }

    RequestId sendRequest(const std::string& url, const Json& body, std::optional<std::string> requestType = {},
                          const std::string& method = POST, ParseCallback callback = {},
                          const tessel::Lifetime* owner = nullptr);
    RequestId sendQuery(const std::string& url, const Json& params, std::optional<std::string> requestType = {},
                        ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    // Progress records ("parseProgress") reach the callback before the response record.
    RequestId uploadFile(const UploadMeta& meta, ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    void cancelRequest(RequestId requestId);
    std::optional<std::string> getMimeType(const std::string& fileName) const;

    // Resource operations.
    RequestId run(const std::string& name, const Json& params = nullptr,
                  ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId createUser(const Json& data, ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId loginUser(const Json& data, ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId getUser(const std::string& userId, ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId getUsers(const Json& query = nullptr,
                       ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId updateUser(const std::string& userId, const Json& data,
                         ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId getMe(ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId deleteUser(const std::string& userId,
                         ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId requestPassword(const std::string& email,
                              ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId createInstallation(const Json& data,
                                 ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId updateInstallation(const std::string& id, const Json& data,
                                 ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId getInstallation(const std::string& id,
                              ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId createCustomInstallation(const Json& data,
                                       ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId getObjects(const std::string& className, const Json& query = nullptr,
                         ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId createObject(const std::string& className, const Json& data,
                           ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId getObject(const std::string& className, const std::string& id,
                        ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId updateObject(const std::string& className, const std::string& id, const Json& data,
                           ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId deleteObject(const std::string& className, const std::string& id,
                           ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    // objects: records with className and objectId.
    RequestId createRelation(const std::string& className, const std::string& id, const std::string& field,
                             const Json& objects, ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId removeRelation(const std::string& className, const std::string& id, const std::string& field,
                             const Json& objects, ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId linkObject(const std::string& className, const std::string& id, const std::string& field,
                         const std::string& targetClass, const std::string& targetId, ParseCallback callback = {},
                         const tessel::Lifetime* owner = nullptr);
    RequestId unlinkObject(const std::string& className, const std::string& id, const std::string& field,
                           ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId linkFile(const std::string& className, const std::string& id, const std::string& field,
                       const std::string& name, const std::string& url, ParseCallback callback = {},
                       const tessel::Lifetime* owner = nullptr);
    RequestId unlinkFile(const std::string& className, const std::string& id, const std::string& field,
                         ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId appOpened(ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId logEvent(const std::string& name, const Json& dimensions = nullptr,
                       ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId createRole(const Json& data, ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId getRole(const std::string& id, ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId sendPush(const Json& data, ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);

    // ---- Session store ----
    std::optional<std::string> setSessionToken(std::optional<std::string> token);
    std::optional<std::string> getSessionToken() const { return sessionToken; }
    void clearSessionToken() { setSessionToken(std::nullopt); }

    std::optional<std::string> getUserId() const { return userId; }
    std::optional<std::string> getInstallationId() const { return installationId; }
    std::string getName() const { return name.value_or("Guest"); }
    std::string getUsername() const { return username.value_or("Guest"); }
    std::optional<std::string> getUserEmail() const { return userEmail; }
    std::string getUserCountry() const { return userCountry.value_or("None"); }
    std::optional<Json> getUserImage() const { return image; }
    std::optional<int> getUserPhotoTag() const { return photoTag; }
    std::optional<Json> getUserMultiplier() const { return userMultiplier; }

    std::optional<std::string> setUserId(std::optional<std::string> v);
    std::optional<std::string> setInstallationId(std::optional<std::string> v);
    std::optional<std::string> setName(std::optional<std::string> v);
    std::optional<std::string> setUsername(std::optional<std::string> v);
    std::optional<std::string> setUserEmail(std::optional<std::string> v);
    std::optional<std::string> setUserCountry(std::optional<std::string> v);
    void setUserImage(std::optional<Json> v);
    void setUserPhotoTag(std::optional<int> v);
    void setUserMultiplier(std::optional<Json> v);

    bool isUserLogin() const;
    bool isGuestUser() const { return !isUserLogin(); }
    // A guest is sent to "LoginScene" and the answer is true: the guarded feature does not run.
    bool isGuestUserAlert();
    void saveUserCredentials(const Credentials& credentials);
    void deleteUserCredentials();
    // kNotSent when params lack a required field (a diagnostic line names them).
    RequestId linkWithFacebook(const Json& params,
                               ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);
    RequestId linkWithTwitter(const Json& params, ParseCallback callback = {}, const tessel::Lifetime* owner = nullptr);

    // ---- Fields ----
    std::optional<std::string> appId;
    std::optional<std::string> apiKey;
    std::string endpoint;
    bool showErrors = true;
    bool showStatus = false;
    bool showJSON = false;
    bool showAlert = false;
    // Mirrors of the session store (always equal to what the getters return).
    std::optional<std::string> sessionToken;
    std::optional<std::string> userId;
    std::optional<std::string> installationId;
    std::optional<std::string> name;
    std::optional<std::string> username;
    std::optional<std::string> userEmail;
    std::optional<std::string> userCountry;
    std::optional<Json> image;
    std::optional<int> photoTag;
    std::optional<Json> userMultiplier;

    // Response records of requests sent without a completion.
    tessel::Signal<const Json&> dispatcher;
    struct QueueEntry {
        RequestId requestId = 0;
        std::optional<std::string> requestType;
        ParseCallback _callback;
        tessel::OwnerRef owner;  // the callback is dropped once its owner has ended
    };
    const std::vector<QueueEntry>& requestQueue() const { return requestQueue_; }

private:
    std::vector<std::pair<std::string, std::string>> headers(bool withSession) const;
    RequestId start(tessel::HttpRequest request, std::optional<std::string> requestType, ParseCallback callback,
                    const tessel::Lifetime* owner);
    void onHttpEvent(const tessel::HttpEvent& event);
    void handleEnded(const tessel::HttpEvent& event);
    void handleProgress(const tessel::HttpEvent& event);
    // An operation that needs something it does not have: nothing is sent, the program error
    // goes to the global error handler.
    RequestId refuse(const std::string& why);
    std::string objectPath(const std::string& className, const std::string& id) const;
    RequestId updateOf(const std::string& className, const std::string& id, const Json& data, ParseCallback callback,
                       const tessel::Lifetime* owner);
    void restoreSession();
    void writeText(const char* key, const std::optional<std::string>& value);
    void writeJson(const char* key, const std::optional<Json>& value);
    void log(const std::string& line) const;

    tessel::Engine& engine_;
    ShowAlertHandler& alerts_;
    tessel::KeyValueStore& store_;
    std::vector<QueueEntry> requestQueue_;
    tessel::Lifetime life_;  // replies that come after the client is gone are dropped
};

// Writes a decoded reply for the console: one line per key (keys sorted), nested maps indented
// three more spaces; the values of secrets (session token, password, OAuth tokens) are hidden.
std::string describeReply(const Json& value);
// A request for the console: method, address with secret query values hidden, and the body
// with secrets hidden (a body that is not JSON by its size only); headers are never printed.
std::string describeRequest(const tessel::HttpRequest& request);

}  // namespace wickora
