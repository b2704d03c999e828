/*
 * Builds the backend's HTTP requests and hands them to the engine's network. An operation composes
 * its address with getEndpoint and seg, then goes through sendRequest for a JSON body or sendQuery
 * for parameters in the address; both, like uploadFile, end in start. There the request is sent
 * and its callback is queued under the request id, while network events come back through
 * onHttpEvent. The requests share appId, apiKey and sessionToken, read when each request is built,
 * so init has to run before the first one. Operations that lack a precondition end in refuse
 * instead and send nothing.
 */
#include "utilities/restlink.h"

#include "utilities/ShowAlertHandler.h"
#include "utilities/restlinkEncoding.h"

namespace wickora {

namespace {
// Ids and names become one path segment each, whatever they hold. "." and ".." are encoded too:
// left as they are, the HTTP library would resolve them and send the request elsewhere.
std::string seg(const std::string& part) {
    if (part == ".") return "%2E";
    if (part == "..") return "%2E%2E";
    return tessel::urlEncode(part);
}
}  // namespace

// The initialisers follow the declaration order of the members. The session is restored in the
// body, when store_ is already bound.
RestClient::RestClient(tessel::Engine& engine, ShowAlertHandler& alerts, std::string endpointUrl)
    : endpoint(std::move(endpointUrl)), engine_(engine), alerts_(alerts), store_(engine.store("parse")) {
    restoreSession();
}

// life_ is declared last and so is destroyed first: the network handler is tied to it, and it ends
// before the queue and the other fields go away.
RestClient::~RestClient() = default;

// Affects requests built from now on; headers already copied into a running request stay as they
// were.
void RestClient::init(const ParseConfig& config) {
    appId = config.appId;
    apiKey = config.apiKey;
}

void RestClient::log(const std::string& line) const { engine_.log(line); }

// The token is added only when there is one, so the same path serves guests and signed-in players.
std::vector<std::pair<std::string, std::string>> RestClient::headers(bool withSession) const {
    std::vector<std::pair<std::string, std::string>> h{
        {"X-Parse-Application-Id", appId.value_or("")},
        {"X-Parse-REST-API-Key", apiKey.value_or("")},
    };
    if (withSession && sessionToken) h.emplace_back("X-Parse-Session-Token", *sessionToken);
    h.emplace_back("Content-Type", "application/json");
    return h;
}

RequestId RestClient::start(tessel::HttpRequest request, std::optional<std::string> requestType, ParseCallback callback,
                            const tessel::Lifetime* owner) {
    // Has to come before the request is moved into the network call below, which leaves nothing
    // reliable to describe.
    if (showJSON) log(describeRequest(request));
    // The handler is bound to the client's own life_, not to the caller's owner. That keeps the
    // client's handling of the reply working after a screen has closed; the owner is stored only
    // beside the callback.
    RequestId id = engine_.network().request(
        std::move(request), [this](const tessel::HttpEvent& e) { onHttpEvent(e); }, &life_);
    // The entry can be added only now, because its id is the result of the network call.
    requestQueue_.push_back({id, std::move(requestType), std::move(callback), tessel::OwnerRef(owner)});
    return id;
}

// Every operation with a JSON body passes through here, including those that use GET or DELETE,
// which send an empty object as their body.
RequestId RestClient::sendRequest(const std::string& url, const Json& body, std::optional<std::string> requestType,
                                  const std::string& method, ParseCallback callback, const tessel::Lifetime* owner) {
    tessel::HttpRequest req;
    req.method = method.empty() ? POST : method;
    req.url = url;
    req.headers = headers(true);
    // A null body becomes an empty object. The replace handler swaps invalid UTF-8 for the
    // replacement character; with the default handler, dump would throw on a badly encoded name.
    req.body = (body.is_null() ? Json::object() : body).dump(-1, ' ', false, Json::error_handler_t::replace);
    return start(std::move(req), std::move(requestType), std::move(callback), owner);
}

// The parameters travel in the address and no body is set. The url must not have a query of its
// own yet, since the question mark is added unconditionally.
RequestId RestClient::sendQuery(const std::string& url, const Json& params, std::optional<std::string> requestType,
                                ParseCallback callback, const tessel::Lifetime* owner) {
    tessel::HttpRequest req;
    req.method = GET;
    req.url = url + "?" + restlink::buildQuery(params);
    req.headers = headers(true);
    return start(std::move(req), std::move(requestType), std::move(callback), owner);
}

// Both checks run before anything is built, so a refused upload returns kNotSent and its callback
// is not called.
RequestId RestClient::uploadFile(const UploadMeta& meta, ParseCallback callback, const tessel::Lifetime* owner) {
    if (meta.filename.empty()) return refuse("parse.uploadFile: a file name is required (meta.filename)");
    // A missing file would otherwise come back as "offline", which tells the player the wrong thing.
    if (!tessel::files::exists(engine_.directories(), meta.filename, meta.baseDir)) {
        return refuse("parse.uploadFile: the file to upload does not exist: " + meta.filename);
    }
    // The name on the server is derived from the local one. It is used for both the address and
    // the MIME type, so the two agree.
    const std::string storedName = restlink::uploadName(meta.filename);
    tessel::HttpRequest req;
    req.method = POST;
    req.url = getEndpoint(std::string(FILE) + "/" + seg(storedName));
    // The list is written out instead of calling headers(), which would declare the content as
    // JSON. The session token is not sent with an upload, and an unknown file type gets no
    // Content-Type from here.
    req.headers = {{"X-Parse-Application-Id", appId.value_or("")}, {"X-Parse-REST-API-Key", apiKey.value_or("")}};
    if (auto mime = getMimeType(storedName)) req.headers.emplace_back("Content-Type", *mime);
    req.uploadFile = std::make_pair(meta.filename, meta.baseDir);
    // Asks the network for progress events, which the other operations leave off.
    req.progress = true;
    return start(std::move(req), std::string(FILE), std::move(callback), owner);
}

// Only passes the cancellation to the network; the queue entry is not removed here.
void RestClient::cancelRequest(RequestId requestId) { engine_.network().cancel(requestId); }

std::optional<std::string> RestClient::getMimeType(const std::string& fileName) const {
    return restlink::mimeTypeFor(fileName);
}

// The callback of the refused operation is not run, so a caller that waits for it, for example
// behind a spinner, must compare the returned id with kNotSent.
RequestId RestClient::refuse(const std::string& why) {
    engine_.runtime().onUnhandledError.emit(tessel::UnhandledError{why, "restlink"});
    return kNotSent;
}

// ---- Resource operations ----

RequestId RestClient::run(const std::string& fn, const Json& params, ParseCallback callback,
                          const tessel::Lifetime* owner) {
    // Null params are replaced here by an object with one entry, so the empty-object default of
    // sendRequest does not apply. An empty object passed by the caller is sent as it is.
    Json body = params.is_null() ? Json{{"", ""}} : params;
    return sendRequest(getEndpoint(std::string(CLOUD) + "/" + seg(fn)), body, std::string(CLOUD), POST,
                       std::move(callback), owner);
}

RequestId RestClient::createUser(const Json& data, ParseCallback callback, const tessel::Lifetime* owner) {
    return sendRequest(getEndpoint(USER), data, std::string(USER), POST, std::move(callback), owner);
}

// Two different requests share this operation. Data with authData, as from a social account, is
// posted to the users path and has type USER; other data becomes the query of a GET to the login
// path and has type LOGIN.
RequestId RestClient::loginUser(const Json& data, ParseCallback callback, const tessel::Lifetime* owner) {
    if (data.is_object() && data.contains("authData")) {
        return sendRequest(getEndpoint(USER), data, std::string(USER), POST, std::move(callback), owner);
    }
    return sendQuery(getEndpoint(LOGIN), data, std::string(LOGIN), std::move(callback), owner);
}

RequestId RestClient::getUser(const std::string& id, ParseCallback callback, const tessel::Lifetime* owner) {
    return sendRequest(getEndpoint(std::string(USER) + "/" + seg(id)), Json::object(), std::string(USER), GET,
                       std::move(callback), owner);
}

// The request type is OBJECT although the path is the users one, so code that tells replies apart
// by type sees a user list as an object query.
RequestId RestClient::getUsers(const Json& query, ParseCallback callback, const tessel::Lifetime* owner) {
    return sendQuery(getEndpoint(USER), query.is_null() ? Json::object() : query, std::string(OBJECT),
                     std::move(callback), owner);
}

// The token is tested before sending, so a guest's call costs no request. Its presence is all that
// is checked; whether it is still valid is for the backend to decide.
RequestId RestClient::updateUser(const std::string& id, const Json& data, ParseCallback callback,
                                 const tessel::Lifetime* owner) {
    if (!sessionToken) return refuse("parse.updateUser: the user must be logged in first");
    return sendRequest(getEndpoint(std::string(USER) + "/" + seg(id)), data, std::string(USER), PUT,
                       std::move(callback), owner);
}

// The word "me" stands where an id would, and the backend finds the user by the session token in
// the headers. Without a token the question has no answer, hence the refusal.
RequestId RestClient::getMe(ParseCallback callback, const tessel::Lifetime* owner) {
    if (!sessionToken) return refuse("parse.getMe: the user must be logged in first");
    return sendRequest(getEndpoint(std::string(USER) + "/me"), Json::object(), std::string(USER), GET,
                       std::move(callback), owner);
}

// Needs a session like updateUser, whereas getUser also works for guests.
RequestId RestClient::deleteUser(const std::string& id, ParseCallback callback, const tessel::Lifetime* owner) {
    if (!sessionToken) return refuse("parse.deleteUser: the user must be logged in first");
    return sendRequest(getEndpoint(std::string(USER) + "/" + seg(id)), Json::object(), std::string(USER), DELETE,
                       std::move(callback), owner);
}

// Works without a session, as a player who forgot the password has none. The type is USER because
// the path has no constant of its own.
RequestId RestClient::requestPassword(const std::string& email, ParseCallback callback, const tessel::Lifetime* owner) {
    return sendRequest(getEndpoint("requestPasswordReset"), Json{{"email", email}}, std::string(USER), POST,
                       std::move(callback), owner);
}

RequestId RestClient::createInstallation(const Json& data, ParseCallback callback, const tessel::Lifetime* owner) {
    return sendRequest(getEndpoint(INSTALLATION), data, std::string(INSTALLATION), POST, std::move(callback), owner);
}

// Unlike updateUser, there is no session check: guests can update an installation too.
RequestId RestClient::updateInstallation(const std::string& id, const Json& data, ParseCallback callback,
                                         const tessel::Lifetime* owner) {
    return sendRequest(getEndpoint(std::string(INSTALLATION) + "/" + seg(id)), data, std::string(INSTALLATION), PUT,
                       std::move(callback), owner);
}

RequestId RestClient::getInstallation(const std::string& id, ParseCallback callback, const tessel::Lifetime* owner) {
    return sendRequest(getEndpoint(std::string(INSTALLATION) + "/" + seg(id)), Json::object(),
                       std::string(INSTALLATION), GET, std::move(callback), owner);
}

RequestId RestClient::createCustomInstallation(const Json& data, ParseCallback callback,
                                               const tessel::Lifetime* owner) {
    // The class name is the backend's, spelling included.
    return sendRequest(getEndpoint(std::string(OBJECT) + "/CustomInstallaion"), data, std::string(OBJECT), POST,
                       std::move(callback), owner);
}

// className and the query are kept apart: the class becomes one path segment and the query goes
// through buildQuery.
RequestId RestClient::getObjects(const std::string& className, const Json& query, ParseCallback callback,
                                 const tessel::Lifetime* owner) {
    return sendQuery(getEndpoint(std::string(OBJECT) + "/" + seg(className)), query.is_null() ? Json::object() : query,
                     std::string(OBJECT), std::move(callback), owner);
}

RequestId RestClient::createObject(const std::string& className, const Json& data, ParseCallback callback,
                                   const tessel::Lifetime* owner) {
    return sendRequest(getEndpoint(std::string(OBJECT) + "/" + seg(className)), data, std::string(OBJECT), POST,
                       std::move(callback), owner);
}

RequestId RestClient::getObject(const std::string& className, const std::string& id, ParseCallback callback,
                                const tessel::Lifetime* owner) {
    return sendRequest(getEndpoint(std::string(OBJECT) + "/" + seg(className) + "/" + seg(id)), Json::object(),
                       std::string(OBJECT), GET, std::move(callback), owner);
}

RequestId RestClient::updateObject(const std::string& className, const std::string& id, const Json& data,
                                   ParseCallback callback, const tessel::Lifetime* owner) {
    return sendRequest(getEndpoint(std::string(OBJECT) + "/" + seg(className) + "/" + seg(id)), data,
                       std::string(OBJECT), PUT, std::move(callback), owner);
}

RequestId RestClient::deleteObject(const std::string& className, const std::string& id, ParseCallback callback,
                                   const tessel::Lifetime* owner) {
    return sendRequest(getEndpoint(std::string(OBJECT) + "/" + seg(className) + "/" + seg(id)), Json::object(),
                       std::string(OBJECT), DELETE, std::move(callback), owner);
}

// The test is against the path word USER, not USER_CLASS. Class "users" with id "a1" gives
// "users/a1", "Score" with "a1" gives "classes/Score/a1", and "_User" takes the classes path as
// well.
std::string RestClient::objectPath(const std::string& className, const std::string& id) const {
    if (className == USER) return std::string(USER) + "/" + seg(id);
    return std::string(OBJECT) + "/" + seg(className) + "/" + seg(id);
}

// The link and unlink operations share this choice. For class "users" it goes through updateUser,
// so they inherit its session check and can return kNotSent; for other classes they are sent
// without one.
RequestId RestClient::updateOf(const std::string& className, const std::string& id, const Json& data,
                               ParseCallback callback, const tessel::Lifetime* owner) {
    if (className == USER) return updateUser(id, data, std::move(callback), owner);
    return updateObject(className, id, data, std::move(callback), owner);
}

namespace {
// Reduces each object to a pointer, so other fields of a full record are not sent. A value that is
// no array gives an empty list, but the entries of an array must be records: value() throws on
// anything else.
Json relationOp(const char* op, const Json& objects) {
    Json pointers = Json::array();
    if (objects.is_array()) {
        for (const auto& o : objects) {
            pointers.push_back({{"__type", "Pointer"},
                                {"className", o.value("className", "")},
                                {"objectId", o.value("objectId", "")}});
        }
    }
    return Json{{"__op", op}, {"objects", pointers}};
}
}  // namespace

// For field "friends" the body is {"friends": {"__op": "AddRelation", "objects": [...]}}, which
// adds to the relation instead of replacing the field. It calls sendRequest directly, so even for
// class "users" there is no session check and the type is OBJECT.
RequestId RestClient::createRelation(const std::string& className, const std::string& id, const std::string& field,
                                     const Json& objects, ParseCallback callback, const tessel::Lifetime* owner) {
    return sendRequest(getEndpoint(objectPath(className, id)), Json{{field, relationOp("AddRelation", objects)}},
                       std::string(OBJECT), PUT, std::move(callback), owner);
}

// Takes the same path as createRelation with the opposite operation; the objects themselves are
// not deleted, only their membership.
RequestId RestClient::removeRelation(const std::string& className, const std::string& id, const std::string& field,
                                     const Json& objects, ParseCallback callback, const tessel::Lifetime* owner) {
    return sendRequest(getEndpoint(objectPath(className, id)), Json{{field, relationOp("RemoveRelation", objects)}},
                       std::string(OBJECT), PUT, std::move(callback), owner);
}

// Overwrites the field with a single pointer, in contrast to createRelation, which works on a set
// of objects.
RequestId RestClient::linkObject(const std::string& className, const std::string& id, const std::string& field,
                                 const std::string& targetClass, const std::string& targetId, ParseCallback callback,
                                 const tessel::Lifetime* owner) {
    Json pointer{{"className", targetClass}, {"objectId", targetId}, {"__type", "Pointer"}};
    return updateOf(className, id, Json{{field, pointer}}, std::move(callback), owner);
}

RequestId RestClient::unlinkObject(const std::string& className, const std::string& id, const std::string& field,
                                   ParseCallback callback, const tessel::Lifetime* owner) {
    // The key is sent with an explicit null. Leaving it out would make the update say nothing
    // about the field.
    return updateOf(className, id, Json{{field, nullptr}}, std::move(callback), owner);
}

// Second half of attaching a file: uploadFile sends the bytes, and this stores a reference to them
// in an object. The name must be the one the server gave the file, which can differ from the local
// name.
RequestId RestClient::linkFile(const std::string& className, const std::string& id, const std::string& field,
                               const std::string& fileName, const std::string& url, ParseCallback callback,
                               const tessel::Lifetime* owner) {
    Json file{{"name", fileName}, {"url", url}, {"__type", "File"}};
    return updateOf(className, id, Json{{field, file}}, std::move(callback), owner);
}

// Clears the reference only; no request is made to delete the file.
RequestId RestClient::unlinkFile(const std::string& className, const std::string& id, const std::string& field,
                                 ParseCallback callback, const tessel::Lifetime* owner) {
    return updateOf(className, id, Json{{field, nullptr}}, std::move(callback), owner);
}

RequestId RestClient::appOpened(ParseCallback callback, const tessel::Lifetime* owner) {
    return sendRequest(getEndpoint(std::string(ANALYTICS) + "/AppOpened"), Json{{"at", ""}}, std::string(ANALYTICS),
                       POST, std::move(callback), owner);
}

// The dimensions are wrapped under one key, so {"level": "3"} is sent as {"dimensions": {"level":
// "3"}}. Null becomes an empty object here because sendRequest replaces a null body, not a null
// inside it.
RequestId RestClient::logEvent(const std::string& eventName, const Json& dimensions, ParseCallback callback,
                               const tessel::Lifetime* owner) {
    Json body{{"dimensions", dimensions.is_null() ? Json::object() : dimensions}};
    return sendRequest(getEndpoint(std::string(ANALYTICS) + "/" + seg(eventName)), body, std::string(ANALYTICS), POST,
                       std::move(callback), owner);
}

RequestId RestClient::createRole(const Json& data, ParseCallback callback, const tessel::Lifetime* owner) {
    return sendRequest(getEndpoint(ROLE), data, std::string(ROLE), POST, std::move(callback), owner);
}

RequestId RestClient::getRole(const std::string& id, ParseCallback callback, const tessel::Lifetime* owner) {
    return sendRequest(getEndpoint(std::string(ROLE) + "/" + seg(id)), Json::object(), std::string(ROLE), GET,
                       std::move(callback), owner);
}

// The data is forwarded as the caller built it, without a check of its target or content here.
RequestId RestClient::sendPush(const Json& data, ParseCallback callback, const tessel::Lifetime* owner) {
    return sendRequest(getEndpoint(PUSH), data, std::string(PUSH), POST, std::move(callback), owner);
}

}  // namespace wickora
