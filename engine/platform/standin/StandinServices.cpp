/*
 * Answers log-ins, Graph requests and purchases on machines that have no phone service to do it. A
 * log-in hands one session to its callback and, when it succeeds, leaves the token in token_,
 * which later requests send and logout clears, so a request made before a log-in fails. A purchase
 * is first recorded in a list and then told to the listener; finishing it finds the record again
 * by the number in its identifier. Answers that need neither user nor network go through the
 * runtime's deferral, and deferrals, dialogs and network requests all carry life_ as their owner.
 */
#include "platform/standin/StandinServices.h"

#include <algorithm>
#include <chrono>

#include "core/JsonRead.h"

namespace tessel::standin {

namespace {

// A Graph path is a few plain segments ("me", "me/friends"): nothing that climbs or escapes.
bool isGraphPath(const std::string& p) {
    // Query characters are refused too: "me/friends" passes, "me?fields=id" does not, since
    // parameters have to come through the params map, where they are escaped.
    if (p.empty() || p.size() > 200 || p.find("..") != std::string::npos) return false;
    return std::all_of(p.begin(), p.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '/';
    });
}

// The stand-in's error record: {"error": {"message": ...}}.
std::optional<std::string> graphMessage(const nlohmann::json& body) {
    // A discarded value is not an object either, so callers can pass the result of a failed parse
    // straight in.
    if (!body.is_object() || !body.contains("error") || !body["error"].is_object()) return std::nullopt;
    const auto& m = body["error"].value("message", nlohmann::json());
    if (!m.is_string()) return std::nullopt;
    return m.get<std::string>();
}

double epochSeconds() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

// ---- Facebook -------------------------------------------------------------------------------

StandInFacebook::StandInFacebook(Runtime& runtime, Network& network, std::string baseUrl, AskUser ask,
                                 std::vector<std::string> persons)
    : runtime_(runtime), network_(network), baseUrl_(std::move(baseUrl)), ask_(std::move(ask)),
      persons_(std::move(persons)) {
    // Paths are appended directly, so the slash has to be there. An empty address stays empty,
    // because that is how fetchToken and request recognise that none is configured.
    if (!baseUrl_.empty() && baseUrl_.back() != '/') baseUrl_ += '/';
}

void StandInFacebook::answerLater(FacebookSession s, std::function<void(const FacebookSession&)> done) {
    runtime_.defer([done = std::move(done), s = std::move(s)] { done(s); }, &life_);
}

void StandInFacebook::login(const std::string& appId, const std::vector<std::string>& permissions,
                            std::function<void(const FacebookSession&)> done) {
    if (!done) done = [](const FacebookSession&) {};
    // The token is stored at once, before the deferred answer, so a request made right after this
    // call already finds it.
    if (!fixedToken_.empty()) {
        token_ = fixedToken_;
        FacebookSession s;
        s.phase = FacebookSession::Phase::Login;
        s.token = fixedToken_;
        // Sixty days from now: 60 * 24 * 3600 = 5,184,000 seconds.
        s.expiration = epochSeconds() + 60.0 * 24 * 3600;
        return answerLater(std::move(s), std::move(done));
    }
    if (!testPerson_.empty()) return fetchToken(appId, permissions, testPerson_, std::move(done));
    if (!ask_ || persons_.empty()) {
        FacebookSession s;
        s.phase = FacebookSession::Phase::LoginCancelled;
        return answerLater(std::move(s), std::move(done));
    }
    std::vector<std::string> buttons = persons_;
    buttons.push_back("Cancel");
    ask_("Facebook", "Log in to the app as one of the test persons:", buttons,
         [this, appId, permissions, done, persons = persons_](int index) {
             // With two persons the buttons are 1 and 2 for them and 3 for Cancel; 3 and the 0 of
             // a closed dialog both end here. The list is captured by copy so that the index
             // matches the buttons that were shown.
             if (index < 1 || static_cast<std::size_t>(index) > persons.size()) {
                 FacebookSession s;
                 s.phase = FacebookSession::Phase::LoginCancelled;
                 done(s);
                 return;
             }
             fetchToken(appId, permissions, persons[static_cast<std::size_t>(index - 1)], done);
         }, &life_);
}

void StandInFacebook::fetchToken(const std::string& appId, const std::vector<std::string>& permissions,
                                 const std::string& person, std::function<void(const FacebookSession&)> done) {
    if (baseUrl_.empty()) {
        FacebookSession s;
        s.phase = FacebookSession::Phase::LoginFailed;
        s.error = "no Facebook address in the settings";
        return answerLater(std::move(s), std::move(done));
    }
    std::string scope;
    // Joined with commas before escaping: "email" and "user_friends" become "email,user_friends".
    // An empty list asks for public_profile below.
    for (const auto& p : permissions) scope += (scope.empty() ? "" : ",") + p;
    HttpRequest req;
    req.url = baseUrl_ + "dialog/test_login?client_id=" + urlEncode(appId) + "&name=" + urlEncode(person) +
              "&scope=" + urlEncode(scope.empty() ? "public_profile" : scope);
    network_.request(
        std::move(req),
        [this, done](const HttpEvent& e) {
            // Earlier phases are skipped, so done hears only of the end of the request.
            if (e.phase != HttpEvent::Phase::Ended) return;
            FacebookSession s;
            // An unreadable body becomes a discarded value, which fails the is_object test below
            // and so counts as a refused log-in.
            auto body = readJson(e.body).value_or(nlohmann::json(nlohmann::json::value_t::discarded));
            if (e.isError || e.status != 200 || !body.is_object() || !body.contains("access_token") ||
                !body["access_token"].is_string()) {
                // token_ is left alone on failure, so the token of an earlier log-in stays in use.
                s.phase = FacebookSession::Phase::LoginFailed;
                s.error = e.isError ? e.errorMessage : "Facebook log-in refused (" + std::to_string(e.status) + ")";
                // A message from the server replaces both the network error and the text with the
                // status.
                if (auto m = graphMessage(body)) s.error = *m;
                done(s);
                return;
            }
            token_ = body["access_token"].get<std::string>();
            s.phase = FacebookSession::Phase::Login;
            s.token = token_;
            // expires_in is a number of seconds from now; when it is missing, the session expires
            // at the present second.
            s.expiration = epochSeconds() + body.value("expires_in", 0.0);
            done(s);
        },
        &life_);
}

void StandInFacebook::request(const std::string& path, const std::map<std::string, std::string>& params,
                              std::function<void(const nlohmann::json&, const std::string&)> done) {
    // Noted before any check, so requests() also lists paths that are refused below and never
    // sent.
    requests_.push_back(path);
    if (!done) done = [](const nlohmann::json&, const std::string&) {};
    // Early refusals are deferred with a null result, so done does not run inside the caller's own
    // call.
    auto fail = [this, done](std::string error) {
        runtime_.defer([done, error = std::move(error)] { done(nullptr, error); }, &life_);
    };
    if (token_.empty()) return fail("not logged in to Facebook");
    // "/me" and "me" mean the same; baseUrl_ already ends in the slash.
    const std::string relative = path.starts_with('/') ? path.substr(1) : path;
    if (!isGraphPath(relative)) return fail("not a Graph path");
    if (baseUrl_.empty()) return fail("no Facebook address in the settings");
    std::string query;
    for (const auto& [k, v] : params) query += (query.empty() ? "?" : "&") + urlEncode(k) + "=" + urlEncode(v);
    HttpRequest req;
    req.url = baseUrl_ + relative + query;
    req.headers.emplace_back("Authorization", "Bearer " + token_);  // kept out of the address
    network_.request(
        std::move(req),
        [done](const HttpEvent& e) {
            if (e.phase != HttpEvent::Phase::Ended) return;
            auto body = readJson(e.body).value_or(nlohmann::json(nlohmann::json::value_t::discarded));
            // The order decides which error is told: a network failure comes first, then a body
            // that is not JSON, then the status. A 500 with an HTML page is therefore reported as
            // not JSON.
            if (e.isError) return done(nullptr, e.errorMessage.empty() ? "unreachable" : e.errorMessage);
            if (body.is_discarded()) return done(nullptr, "Graph answered something that is not JSON");
            if (e.status != 200) {
                std::string msg = "Graph request failed (" + std::to_string(e.status) + ")";
                if (auto m = graphMessage(body)) msg = *m;
                // The body goes along with the message, so the caller can still read the details
                // of the refusal.
                return done(body, msg);
            }
            done(body, "");
        },
        &life_);
}

// ---- Store ----------------------------------------------------------------------------------

void SimulatedStore::loadProducts(const std::vector<std::string>& ids,
                                  std::function<void(std::vector<StoreProduct>, std::vector<std::string>)> done) {
    std::vector<StoreProduct> products;
    // The id serves as the title too, and a repeated id gives a repeated product. The second list
    // passed to done stays empty, as no id is turned down.
    for (const auto& id : ids) products.push_back(StoreProduct{id, id, "Simulated product " + id, "$0.99"});
    if (done) runtime_.defer([done = std::move(done), products = std::move(products)] { done(products, {}); }, &life_);
}

void SimulatedStore::purchase(const std::string& productId) {
    // A scripted state wins over the dialog and is used up by this one purchase. The record is
    // made before the deferral, so purchases() shows it before the listener is told.
    if (next_ || !ask_) {
        const auto state = next_.value_or(StoreTransaction::State::Purchased);
        next_.reset();
        StoreTransaction t = record(productId, state);
        runtime_.defer([this, t] { if (listener_) listener_(t); }, &life_);
        return;
    }
    ask_("Confirm Your In-App Purchase", "Do you want to buy one " + productId + "? (simulated store)",
         {"Buy", "Cancel"}, [this, productId](int index) {
             // Only button 1 buys; Cancel (2) and a closed dialog (0) both record a cancelled
             // purchase.
             StoreTransaction t =
                 record(productId, index == 1 ? StoreTransaction::State::Purchased : StoreTransaction::State::Cancelled);
             if (listener_) listener_(t);
         }, &life_);
}

StoreTransaction SimulatedStore::record(const std::string& productId, StoreTransaction::State state) {
    StoreTransaction t;
    t.state = state;
    t.productIdentifier = productId;
    // The number is the 1-based position the record is about to take, so the first purchase is
    // "simulated-1". finishTransaction depends on this, so purchases_ may only grow at its end.
    t.identifier = "simulated-" + std::to_string(purchases_.size() + 1);
    if (t.state == StoreTransaction::State::Failed) {
        t.errorType = 1;
        t.errorString = "The simulated store was told to fail this purchase";
    } else if (t.state == StoreTransaction::State::Cancelled) {
        t.errorType = 2;
        t.errorString = "Cancelled";
    } else {
        t.receipt = "simulated-receipt-" + productId;
    }
    purchases_.push_back(RecordedPurchase{productId, t.state, false});
    return t;
}

void SimulatedStore::finishTransaction(const StoreTransaction& t) {
    const std::string prefix = "simulated-";
    if (t.identifier.rfind(prefix, 0) != 0) return;
    const std::string number = t.identifier.substr(prefix.size());
    // Digits only, because stoul would also take a leading sign or space and ignore what follows
    // the number.
    if (number.empty() || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;
    std::size_t n = std::stoul(number);
    // "simulated-3" marks purchases_[2]. A 0 or a number past the end is ignored, and finishing
    // twice changes nothing.
    if (n >= 1 && n <= purchases_.size()) purchases_[n - 1].finished = true;
}

}  // namespace tessel::standin
