#include "platform/gtk/SimServices.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace tessel::gtk {

namespace {
std::string utcNow() {
    GDateTime* t = g_date_time_new_now_utc();
    gchar* s = g_date_time_format(t, "%Y-%m-%dT%H:%M:%SZ");
    std::string out = s ? s : "";
    g_free(s);
    g_date_time_unref(t);
    return out;
}

std::string join(const std::vector<std::string>& v, char sep) {
    std::string out;
    for (const auto& s : v) {
        if (!out.empty()) out += sep;
        out += s;
    }
    return out;
}

// A Graph path is a few plain segments ("me", "me/friends"): nothing that climbs or escapes.
bool isGraphPath(const std::string& p) {
    if (p.empty() || p.size() > 200 || p.find("..") != std::string::npos) return false;
    return std::all_of(p.begin(), p.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '/';
    });
}

// The stand-in's error record: {"error": {"message": ...}}.
std::optional<std::string> graphMessage(const nlohmann::json& body) {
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

// ---- Analytics ------------------------------------------------------------------------------

void FileAnalytics::init(const std::string&) {
    started_ = true;
    append(utcNow() + " analytics started");
}

void FileAnalytics::logEvent(const std::string& name, const std::map<std::string, std::string>& params) {
    nlohmann::json p = nlohmann::json::object();
    for (const auto& [k, v] : params) p[k] = v;
    append(utcNow() + " " + nlohmann::json(name).dump() + " " + p.dump());
}

void FileAnalytics::append(const std::string& line) {
    lines_.push_back(line);
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    std::ofstream out(file_, std::ios::app);
    out << line << '\n';
}

// ---- Connectivity ---------------------------------------------------------------------------

void ProbeConnectivity::test(std::function<void(bool)> done) {
    if (url_.empty()) {
        engine_.runtime().defer([done = std::move(done)] { done(true); }, &life_);
        return;
    }
    HttpRequest req;
    req.method = "HEAD";
    req.url = url_;
    req.timeoutMs = 5000;
    engine_.network().request(
        std::move(req),
        [done = std::move(done)](const HttpEvent& e) {
            if (e.phase == HttpEvent::Phase::Ended) done(!e.isError && e.status > 0);
        },
        &life_);
}

// ---- Facebook -------------------------------------------------------------------------------

StandInFacebook::StandInFacebook(Engine& engine, DialogHost& dialogs, std::string baseUrl,
                                 std::vector<std::string> persons)
    : engine_(engine), dialogs_(dialogs), baseUrl_(std::move(baseUrl)), persons_(std::move(persons)) {}

void StandInFacebook::login(const std::string& appId, const std::vector<std::string>& permissions,
                            std::function<void(const FacebookSession&)> done) {
    std::vector<std::string> buttons = persons_;
    buttons.push_back("Cancel");
    dialogs_.open("Facebook", "Log in to the app as one of the test persons:", buttons,
                  [this, appId, permissions, done, n = persons_.size(),
                   persons = persons_](int index) {
                      if (index < 1 || static_cast<std::size_t>(index) > n) {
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
    auto fail = [this, done](std::string error) {
        engine_.runtime().defer(
            [done, error = std::move(error)] {
                FacebookSession s;
                s.phase = FacebookSession::Phase::LoginFailed;
                s.error = error;
                done(s);
            },
            &life_);
    };
    if (baseUrl_.empty()) return fail("no Facebook address in the settings");
    HttpRequest req;
    req.url = baseUrl_ + "dialog/test_login?client_id=" + urlEncode(appId) + "&name=" + urlEncode(person) +
              "&scope=" + urlEncode(join(permissions.empty() ? std::vector<std::string>{"public_profile"} : permissions, ','));
    engine_.network().request(
        std::move(req),
        [this, done](const HttpEvent& e) {
            if (e.phase != HttpEvent::Phase::Ended) return;
            FacebookSession s;
            auto body = nlohmann::json::parse(e.body, nullptr, false);
            if (e.isError || e.status != 200 || !body.is_object() || !body.contains("access_token")) {
                s.phase = FacebookSession::Phase::LoginFailed;
                s.error = e.isError ? e.errorMessage : "Facebook log-in refused (" + std::to_string(e.status) + ")";
                if (auto m = graphMessage(body)) s.error = *m;
                done(s);
                return;
            }
            token_ = body["access_token"].get<std::string>();
            s.phase = FacebookSession::Phase::Login;
            s.token = token_;
            s.expiration = epochSeconds() + body.value("expires_in", 0.0);
            done(s);
        },
        &life_);
}

void StandInFacebook::request(const std::string& path, const std::map<std::string, std::string>& params,
                              std::function<void(const nlohmann::json&, const std::string&)> done) {
    auto fail = [this, done](std::string error) {
        engine_.runtime().defer([done, error = std::move(error)] { done(nullptr, error); }, &life_);
    };
    if (token_.empty()) return fail("not logged in to Facebook");
    if (!isGraphPath(path)) return fail("not a Graph path");
    if (baseUrl_.empty()) return fail("no Facebook address in the settings");
    std::string url = baseUrl_ + path;
    char sep = '?';
    for (const auto& [k, v] : params) {
        url += sep + urlEncode(k) + "=" + urlEncode(v);
        sep = '&';
    }
    HttpRequest req;
    req.url = url;
    req.headers.emplace_back("Authorization", "Bearer " + token_);
    engine_.network().request(
        std::move(req),
        [done](const HttpEvent& e) {
            if (e.phase != HttpEvent::Phase::Ended) return;
            auto body = nlohmann::json::parse(e.body, nullptr, false);
            if (e.isError) return done(nullptr, e.errorMessage);
            if (body.is_discarded()) return done(nullptr, "Graph answered something that is not JSON");
            if (e.status != 200) {
                std::string msg = "Graph request failed (" + std::to_string(e.status) + ")";
                if (auto m = graphMessage(body)) msg = *m;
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
    for (const auto& id : ids) products.push_back(StoreProduct{id, id, "Simulated product " + id, ""});
    runtime_.defer([done = std::move(done), products = std::move(products)] { done(products, {}); }, &life_);
}

void SimulatedStore::purchase(const std::string& productId) {
    dialogs_.open("Confirm Your In-App Purchase", "Do you want to buy one " + productId + "? (simulated store)",
                  {"Buy", "Cancel"}, [this, productId](int index) {
                      StoreTransaction t;
                      t.productIdentifier = productId;
                      t.identifier = "sim-" + std::to_string(++lastTransaction_);
                      if (index == 1) {
                          t.state = StoreTransaction::State::Purchased;
                          t.receipt = "simulated";
                          unfinished_.push_back(t.identifier);
                      } else {
                          t.state = StoreTransaction::State::Cancelled;
                      }
                      if (listener_) listener_(t);
                  }, &life_);
}

void SimulatedStore::finishTransaction(const StoreTransaction& t) {
    std::erase(unfinished_, t.identifier);
}

}  // namespace tessel::gtk
