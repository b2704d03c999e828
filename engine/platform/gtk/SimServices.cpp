/*
 * Records analytics events as text lines and tests whether a server answers. Both init() and
 * logEvent() build a stamped line and pass it to append(), which keeps it in memory and adds it to
 * the file. The probe hands its answer to a callback.
 */
#include "platform/gtk/SimServices.h"

#include <glib.h>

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

}  // namespace

// ---- Analytics ------------------------------------------------------------------------------

void FileAnalytics::init(const std::string&) {
    started_ = true;
    append(utcNow() + " analytics started");
}

void FileAnalytics::logEvent(const std::string& name, const std::map<std::string, std::string>& params) {
    nlohmann::json p = nlohmann::json::object();
    for (const auto& [k, v] : params) p[k] = v;
    // Dumping the name as JSON escapes quotes and line breaks, so an event stays on one line, for
    // example: "level" {"n":"1"} after the time.
    append(utcNow() + " " + nlohmann::json(name).dump() + " " + p.dump());
}

void FileAnalytics::append(const std::string& line) {
    // The line is kept in memory first, so lines() has it even if the file cannot be written.
    lines_.push_back(line);
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    std::ofstream out(file_, std::ios::app);
    out << line << '\n';
}

// ---- Connectivity ---------------------------------------------------------------------------

void ProbeConnectivity::probe(std::function<void(bool)> done) {
    // With no address to ask, the answer is "reachable", still given through defer rather than
    // from inside this call.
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
            // Other phases are passed over. A 404 counts as reachable, while an error or a status
            // of 0 does not.
            if (e.phase == HttpEvent::Phase::Ended) done(!e.isError && e.status > 0);
        },
        &life_);
}

}  // namespace tessel::gtk
