/*
 * Plays the network for tests: start logs a request and queues its events, and poll hands the
 * queue over in order. A request is ended by a matching route, the offline switch, a failed upload
 * read or cancel, or later by respond or respondTo. The answered and cancelled flags in the log
 * keep these last three from ending a request twice. start keeps a pointer to the directories for
 * saving downloads, so they must outlive any later reply.
 */
#include "support/FakeTransport.h"

#include <cctype>

#include "storage/AtomicFile.h"

namespace tessel {

void FakeTransport::on(std::string method, std::string urlRegex, Handler h) {
    // Routes are tried in the order they were added and the first match wins. The pattern may
    // match anywhere in the URL, and an empty method stands for any.
    routes_.push_back({std::move(method), std::regex(urlRegex), std::move(h)});
}

void FakeTransport::clearHandlers() { routes_.clear(); }

void FakeTransport::start(RequestId id, const HttpRequest& req, const Directories& dirs) {
    dirs_ = &dirs;
    RecordedRequest rec;
    rec.id = id;
    rec.request = req;
    std::optional<std::string> uploadError;
    if (req.uploadFile) {
        auto bytes = files::read(dirs, req.uploadFile->first, req.uploadFile->second);
        if (bytes) {
            rec.uploadedBytes = std::move(*bytes);
        } else {
            uploadError = "cannot read upload file " + req.uploadFile->first;
        }
    }
    // Logged before any answer is worked out, so even a failed or held request shows up in the
    // log.
    requests_.push_back(std::move(rec));
    RecordedRequest& r = requests_.back();

    HttpEvent began;
    began.phase = HttpEvent::Phase::Began;
    began.requestId = id;
    began.url = req.url;
    ready_.push_back(began);

    if (uploadError) {
        r.answered = true;
        HttpEvent e;
        e.requestId = id;
        e.url = req.url;
        e.status = -1;
        e.isError = true;
        e.errorMessage = *uploadError;
        ready_.push_back(std::move(e));
        return;
    }
    if (offline_) {
        FakeReply unreachable;
        unreachable.unreachable = true;
        finish(r, unreachable);
        return;
    }
    // A request that no route matches stays open, just like a held one, until respond, respondTo
    // or cancel ends it.
    for (auto& route : routes_) {
        if (!route.method.empty() && route.method != req.method) continue;
        if (!std::regex_search(req.url, route.url)) continue;
        // Copied: the handler may add requests (and so move the log) while it runs.
        RequestId self = id;
        FakeReply reply = route.handler(req);
        if (reply.hold) return;
        // Looks the entry up again by its id, because the reference taken above may no longer hold
        // after the handler has run.
        for (auto& x : requests_) {
            if (x.id == self) finish(x, reply);
        }
        return;
    }
}

void FakeTransport::respond(RequestId id, FakeReply reply) {
    for (auto& r : requests_) {
        if (r.id == id && !r.answered && !r.cancelled) finish(r, reply);
    }
}

bool FakeTransport::respondTo(const std::string& urlPart, FakeReply reply) {
    // Answers only the oldest open request whose URL contains the text; false means there was
    // none.
    for (auto& r : requests_) {
        if (!r.answered && !r.cancelled && r.request.url.find(urlPart) != std::string::npos) {
            finish(r, reply);
            return true;
        }
    }
    return false;
}

// The pointers lead into the log itself, so use them before another request is started.
std::vector<const RecordedRequest*> FakeTransport::held() const {
    std::vector<const RecordedRequest*> out;
    for (auto& r : requests_) {
        if (!r.answered && !r.cancelled) out.push_back(&r);
    }
    return out;
}

void FakeTransport::cancel(RequestId id) {
    for (auto& r : requests_) {
        if (r.id != id || r.answered || r.cancelled) continue;
        r.cancelled = true;
        HttpEvent e;
        e.requestId = id;
        e.url = r.request.url;
        e.isError = true;
        e.cancelled = true;
        e.errorMessage = "cancelled";
        ready_.push_back(std::move(e));
    }
}

void FakeTransport::poll(std::vector<HttpEvent>& out) {
    while (!ready_.empty()) {
        out.push_back(std::move(ready_.front()));
        ready_.pop_front();
    }
}

void FakeTransport::finish(RecordedRequest& r, const FakeReply& reply) {
    r.answered = true;
    HttpEvent e;
    e.requestId = r.id;
    e.url = r.request.url;
    if (reply.unreachable) {
        e.status = -1;
        e.isError = true;
        e.errorMessage = "could not reach the host";
        ready_.push_back(std::move(e));
        return;
    }
    if (r.request.uploadFile && r.request.progress) {
        HttpEvent p;
        p.phase = HttpEvent::Phase::Progress;
        p.requestId = r.id;
        p.url = r.request.url;
        // The upload is reported as one step with everything sent.
        p.bytesTransferred = p.bytesEstimated = r.uploadedBytes.size();
        ready_.push_back(std::move(p));
    }
    e.status = reply.status;
    for (auto& [name, value] : reply.headers) {
        std::string lower = name;
        // Names are stored in lower case, so "Content-Type" is found as "content-type". The cast
        // is needed because tolower is undefined for negative char values.
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        e.responseHeaders[lower] = value;
    }
    e.bytesTransferred = e.bytesEstimated = reply.body.size();
    bool ok2xx = reply.status >= 200 && reply.status < 300;
    // Only a 2xx reply is written to the file; a 404 to a download keeps its text in the body.
    if (r.request.downloadTo && ok2xx && dirs_) {
        auto target = dirs_->resolve(r.request.downloadTo->first, r.request.downloadTo->second);
        // This text stands when the name does not resolve or points into the resources.
        std::string error = "refused file name " + r.request.downloadTo->first;
        if (target && r.request.downloadTo->second != BaseDir::Resource &&
            writeFileAtomically(*target, reply.body, 0644, error)) {
            e.savedFile = *target;
        } else {
            e.status = -1;
            e.isError = true;
            e.errorMessage = error;
        }
    } else {
        e.body = reply.body;
    }
    ready_.push_back(std::move(e));
}

}  // namespace tessel
