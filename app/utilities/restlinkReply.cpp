// The end of a request: decoding, the client's alerts, the response record and its delivery.
#include <algorithm>
#include <array>

#include "core/JsonRead.h"
#include "utilities/ShowAlertHandler.h"
#include "utilities/records.h"
#include "utilities/restlink.h"

namespace wickora {

namespace {

// Matched exactly, case included, against JSON keys and against query names before anything is
// logged. A request field that carries a new kind of secret must be added here, or its value is
// printed.
constexpr std::array<const char*, 7> kSecretKeys{"sessionToken", "password", "access_token", "auth_token",
                                                 "auth_token_secret", "consumer_secret", "consumer_key"};

bool isSecretKey(const std::string& key) {
    return std::find(kSecretKeys.begin(), kSecretKeys.end(), key) != kSecretKeys.end();
}

// Builds a copy and leaves the original whole, as handleEnded still needs the real token after
// logging. A secret key hides its whole value, even an object or array; other containers are
// searched to any depth. {"a":[{"password":"x","id":1}]} gives
// {"a":[{"password":"<hidden>","id":1}]}.
Json redacted(const Json& value) {
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [k, v] : value.items()) out[k] = isSecretKey(k) ? Json("<hidden>") : redacted(v);
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& v : value) out.push_back(redacted(v));
        return out;
    }
    return value;
}

// Expects an object, which describeReply checks first. Only nested objects open an indented block;
// an array stays on one line as JSON. {"a":{"b":1},"c":"x"} gives "a:", then "   b: 1", then "c:
// x".
void describeInto(const Json& value, const std::string& indent, std::string& out) {
    for (const auto& [key, v] : value.items()) {  // nlohmann keeps object keys sorted
        if (v.is_object()) {
            out += indent + key + ":\n";
            describeInto(v, indent + "   ", out);
        } else {
            out += indent + key + ": " + (v.is_string() ? v.get<std::string>() : v.dump()) + "\n";
        }
    }
}

std::string describeUnreadable(const std::string& body) {
    return "(" + std::to_string(body.size()) + " bytes that are not JSON)";
}

// Three codes get the client's own wording in place of the server's; any other code, 0 included,
// shows the server's text after "Error: ".
std::string messageForCode(int code, const std::string& error) {
    switch (code) {
        case 203: return RestClient::kEmailTakenMessage;
        case 202: return RestClient::kUsernameTakenMessage;
        case 125: return RestClient::kInvalidEmailMessage;
        default: return "Error: " + error;
    }
}

// A code that is no whole number in range is no code the client knows: 0.
int codeOf(const Json& body) { return records::intOf(body.at("code")).value_or(0); }

// The caller must have checked that "error" is there, as at() throws on a missing key. An error
// that is no text is shown as JSON.
std::string errorTextOf(const Json& body) {
    const auto& e = body.at("error");
    return e.is_string() ? e.get<std::string>() : e.dump();
}

}  // namespace

std::string describeReply(const Json& value) {
    Json safe = redacted(value);
    if (!safe.is_object()) return safe.dump() + "\n";
    std::string out;
    describeInto(safe, "", out);
    return out;
}

// Builds the log line for a request, with secrets hidden in both the query and a JSON body. A
// query "sessionToken=abc&limit=5" is shown as "sessionToken=<hidden>&limit=5". An upload shows
// the first part of its file entry and never looks at the body.
std::string describeRequest(const tessel::HttpRequest& request) {
    std::string address = request.url;
    if (auto q = address.find('?'); q != std::string::npos) {
        std::string query = address.substr(q + 1), shown;
        address.resize(q + 1);
        std::size_t start = 0;
        // With "a=1&b=2" (7 characters) the pairs start at 0 and 4; the last end is clamped to 7,
        // so start becomes 8 and the loop stops. An empty query takes one pass and adds nothing.
        while (start <= query.size()) {
            std::size_t end = std::min(query.find('&', start), query.size());
            std::string pair = query.substr(start, end - start);
            std::size_t eq = pair.find('=');
            // Names are compared without decoding. That works for queries made by percentEncode,
            // because the secret names hold only letters and "_", which it leaves as they are.
            if (eq != std::string::npos && isSecretKey(pair.substr(0, eq))) pair = pair.substr(0, eq) + "=<hidden>";
            shown += (shown.empty() ? "" : "&") + pair;
            start = end + 1;
        }
        address += shown;
    }
    std::string out = request.method + " " + address;
    if (request.uploadFile) return out + " (the file " + request.uploadFile->first + ")";
    if (request.body.empty()) return out;
    auto body = tessel::readJson(request.body);
    return out + " " + (body ? redacted(*body).dump() : describeUnreadable(request.body));
}

void RestClient::onHttpEvent(const tessel::HttpEvent& event) {
    switch (event.phase) {
        case tessel::HttpEvent::Phase::Progress: handleProgress(event); break;
        case tessel::HttpEvent::Phase::Ended: handleEnded(event); break;
        case tessel::HttpEvent::Phase::Began: break;
    }
}

// The entry stays in the queue, since more progress and the final answer still have to find it.
// Progress for an unknown request, one without a callback or one whose owner has ended is dropped.
void RestClient::handleProgress(const tessel::HttpEvent& event) {
    auto it = std::find_if(requestQueue_.begin(), requestQueue_.end(),
                           [&](const QueueEntry& q) { return q.requestId == event.requestId; });
    if (it == requestQueue_.end() || !it->_callback || !it->owner.alive()) return;
    Json progress{{"name", "parseProgress"},
                  {"requestId", event.requestId},
                  {"status", event.status},
                  {"bytesTransferred", event.bytesTransferred}};
    auto callback = it->_callback;  // the callback may send another request and move the queue
    callback(progress);
}

// Sorts the end of a request into offline, failure or success, and builds one record from that.
// The order matters: alerts come first, then the queue entry is removed, a new session token is
// stored, and only then is the record delivered.
void RestClient::handleEnded(const tessel::HttpEvent& event) {
    // A cancelled request gets no answer; its entry stays, as the caller asked for nothing more.
    if (event.cancelled) return;

    // When offline, body stays null and failure stays empty, so the is_object() tests below are
    // false and the record takes its own branch.
    const bool offline = event.status == -1 || event.isError;
    Json body;
    bool readable = false;
    if (!offline) {
        auto decoded = tessel::readJson(event.body);
        readable = decoded.has_value();
        if (readable) body = std::move(*decoded);
        // A body that is no JSON cannot be searched for secrets: only its size is printed.
        if (showJSON) log(readable ? redacted(body).dump() : describeUnreadable(event.body));
        if (showStatus && readable) log(describeReply(body));
    }

    // A reply that cannot be read, or a final status the client does not know, is still a failure
    // with a clear text (Parse's "invalid JSON" code), never a silent success.
    std::optional<std::pair<int, std::string>> failure;
    // The first matching case wins: unreadable body, status below 200, status 400 or above, then a
    // bad sign-in reply. Any other readable reply with status 200 to 399 counts as a success.
    if (!offline) {
        if (!readable) {
            failure.emplace(kInvalidReplyCode, "The server's reply (HTTP status " + std::to_string(event.status) +
                                                   ") is not valid JSON.");
        } else if (event.status < 200) {
            failure.emplace(kInvalidReplyCode,
                            "The server gave no final answer (HTTP status " + std::to_string(event.status) + ").");
        } else if (event.status >= 400) {
            // The server's own code and text are used only if both are present: status 404 with
            // {"code":101,"error":"gone"} gives 101 and "gone". Otherwise the code is 1 and the
            // status appears only in the text.
            if (body.is_object() && body.contains("code") && body.contains("error")) {
                failure.emplace(codeOf(body), errorTextOf(body));
            } else {
                failure.emplace(1, "The server failed with HTTP status " + std::to_string(event.status) + ".");
            }
        } else if (body.is_object() && body.contains("sessionToken")) {
            // A sign-in reply the session store cannot hold keeps nothing, token included.
            if (auto problem = records::signInProblem(body)) {
                failure.emplace(kInvalidReplyCode, "The server's sign-in reply is not valid: " + *problem + ".");
            }
        }
    }

    bool alerted = false;
    if (showErrors && !offline) {
        std::optional<std::pair<int, std::string>> shown = failure;
        // A reply that is no failure by its status can still carry a code and an error; it is
        // shown here, but its record is delivered as a response.
        if (!shown && body.is_object() && body.contains("code") && body.contains("error")) {
            shown.emplace(codeOf(body), errorTextOf(body));
        }
        if (shown) {
            std::string message = messageForCode(shown->first, shown->second);
            // This code is only logged and opens no alert, so alerted stays false.
            if (shown->first == EXPIRED) {
                log(message);
            } else {
                alerts_.showAlert("Wickora", message, {"OK"});
                alerted = true;
            }
        }
    }
    if (showAlert) {
        std::string summary = "Net Status: " + std::to_string(event.status) + "\n";
        if (readable && body.is_object() && body.contains("code")) {
            summary += "Parse Code: " + body.at("code").dump() + "\n";
            if (body.contains("error")) summary += "Error: " + errorTextOf(body);
        } else {
            summary += "Parse action was successful.";
        }
        alerts_.showAlert("Wickora", summary, {"OK"});
    }

    std::optional<std::string> requestType;
    ParseCallback callback;
    bool ownerGone = false;
    auto it = std::find_if(requestQueue_.begin(), requestQueue_.end(),
                           [&](const QueueEntry& q) { return q.requestId == event.requestId; });
    if (it != requestQueue_.end()) {
        // Everything needed from the entry is taken out before erase destroys it. The entry must
        // be gone before the callback runs, as that may send another request and change the queue.
        requestType = it->requestType;
        callback = std::move(it->_callback);
        ownerGone = !it->owner.alive();
        requestQueue_.erase(it);
    }

    Json record{{"name", "parseResponse"}, {"requestId", event.requestId}};
    if (offline) {
        if (requestType) record["requestType"] = *requestType;
        record["code"] = -1;
        record["error"] = kOfflineMessage;
    } else if (failure) {
        // A failure replaces the request's own type with ERROR, while an offline record keeps it.
        record["requestType"] = ERROR;
        record["code"] = failure->first;
        record["error"] = failure->second;
    } else {
        if (requestType) record["requestType"] = *requestType;
        record["response"] = body;
        // The list is repeated at the top level, so a receiver can read it without going through
        // "response".
        if (body.is_object() && body.contains("results")) record["results"] = body.at("results");
        if (body.is_object() && body.contains("sessionToken") && body.at("sessionToken").is_string()) {
            // Stored before delivery, so a callback that sends the next request already finds the
            // token. It is stored even if the request's owner has ended.
            setSessionToken(body.at("sessionToken").get<std::string>());
        }
    }

    // A request whose owner has ended is answered to nobody, not even the dispatcher.
    if (callback && !ownerGone) {
        callback(record);
    } else if (!callback) {
        // Also reached when no queue entry matched the event, since callback is then empty.
        dispatcher.emit(record);
    }
    // An error already shown in an alert is not logged again. A success record has no "error" of
    // its own; one sent by the server sits inside "response".
    if (record.contains("error") && !alerted) {
        log(offline ? std::string(kOfflineMessage) : "Error: " + record.at("error").get<std::string>());
    }
}

}  // namespace wickora
