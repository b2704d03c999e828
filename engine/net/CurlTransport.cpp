// HTTP on libcurl's multi interface. Nothing blocks: start() only adds a transfer, poll() moves
// the bytes that are ready and reports what happened, wait() sleeps until a socket is ready.
#include <curl/curl.h>

#include <cctype>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

#include "net/Http.h"
#include "storage/AtomicFile.h"

namespace tessel {
namespace {

void initCurlOnce() {
    static std::once_flag once;  // process-wide library set-up, done once and never changed
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

struct Transfer {
    RequestId id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string url;
    bool wantsProgress = false;
    bool isUpload = false;
    std::FILE* upload = nullptr;
    std::unique_ptr<AtomicFile> download;
    std::string body;
    std::map<std::string, std::string> responseHeaders;
    std::string fileError;
    std::deque<HttpEvent>* events = nullptr;
    curl_off_t lastNow = -1, lastTotal = -1;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    long status() const {
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }
    ~Transfer() {
        if (upload) std::fclose(upload);
        if (headers) curl_slist_free_all(headers);
        if (easy) curl_easy_cleanup(easy);
        // download (if never committed) removes its temporary file by itself
    }
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    long code = t->status();
    // Only a successful answer goes into the file; an error page stays a body.
    if (t->download && code >= 200 && code < 300) {
        if (!t->download->append(data, n)) {
            t->fileError = "cannot write " + t->download->target().string();
            return 0;  // aborts the transfer
        }
        return n;
    }
    t->body.append(data, n);
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        t->responseHeaders.clear();  // a new answer (after a redirect or "100 Continue")
        return n;
    }
    auto colon = line.find(':');
    if (colon != std::string::npos) t->responseHeaders[lower(trim(line.substr(0, colon)))] = trim(line.substr(colon + 1));
    return n;
}

size_t onRead(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = std::fread(buffer, size, count, t->upload);
    if (n == 0 && std::ferror(t->upload)) return CURL_READFUNC_ABORT;
    return n;
}

int onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    auto* t = static_cast<Transfer*>(user);
    curl_off_t now = t->isUpload ? ulNow : dlNow;
    curl_off_t total = t->isUpload ? ulTotal : dlTotal;
    if (now == t->lastNow && total == t->lastTotal) return 0;
    t->lastNow = now;
    t->lastTotal = total;
    HttpEvent e;
    e.phase = HttpEvent::Phase::Progress;
    e.requestId = t->id;
    e.url = t->url;
    e.status = static_cast<int>(t->status());
    e.bytesTransferred = static_cast<std::uint64_t>(now);
    e.bytesEstimated = static_cast<std::uint64_t>(total);
    t->events->push_back(std::move(e));
    return 0;
}

bool hasHeader(const HttpRequest& req, const std::string& name) {
    for (auto& [k, v] : req.headers) {
        if (lower(k) == name) return true;
    }
    return false;
}

class CurlTransport final : public Transport {
public:
    CurlTransport() {
        initCurlOnce();
        multi_ = curl_multi_init();
    }
    ~CurlTransport() override {
        for (auto& [id, t] : active_) curl_multi_remove_handle(multi_, t->easy);
        active_.clear();
        curl_multi_cleanup(multi_);
    }

    void start(RequestId id, const HttpRequest& req, const Directories& dirs) override {
        HttpEvent began;
        began.phase = HttpEvent::Phase::Began;
        began.requestId = id;
        began.url = req.url;
        events_.push_back(std::move(began));

        auto t = std::make_unique<Transfer>();
        t->id = id;
        t->url = req.url;
        t->events = &events_;
        t->wantsProgress = req.progress;
        std::string error;
        if (!configure(*t, req, dirs, error)) {
            fail(id, req.url, error);
            return;
        }
        CURLMcode rc = curl_multi_add_handle(multi_, t->easy);
        if (rc != CURLM_OK) {
            fail(id, req.url, curl_multi_strerror(rc));
            return;
        }
        active_[id] = std::move(t);
    }

    void cancel(RequestId id) override {
        auto it = active_.find(id);
        if (it == active_.end()) return;  // finished already: its end is queued
        curl_multi_remove_handle(multi_, it->second->easy);
        active_.erase(it);
        HttpEvent e;
        e.requestId = id;
        e.isError = true;
        e.cancelled = true;
        e.errorMessage = "cancelled";
        events_.push_back(std::move(e));
    }

    void poll(std::vector<HttpEvent>& out) override {
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* raw = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
            if (raw) finish(*raw, msg->data.result);
        }
        while (!events_.empty()) {
            out.push_back(std::move(events_.front()));
            events_.pop_front();
        }
    }

    void wait(double maxMs) override {
        if (!events_.empty() || maxMs <= 0) return;
        int numfds = 0;
        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(maxMs), &numfds);
    }

private:
    bool configure(Transfer& t, const HttpRequest& req, const Directories& dirs, std::string& error) {
        t.easy = curl_easy_init();
        if (!t.easy) {
            error = "cannot create a transfer";
            return false;
        }
        CURL* e = t.easy;
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        curl_easy_setopt(e, CURLOPT_URL, req.url.c_str());
        // Addresses can come from outside (feeds); only the web's schemes are followed.
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 8L);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
        if (req.timeoutMs > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeoutMs));
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, req.progress ? 0L : 1L);

        for (auto& [name, value] : req.headers) {
            // "Name;" is how curl sends a header with an empty value.
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            t.headers = curl_slist_append(t.headers, line.c_str());
        }
        // No "Expect: 100-continue" round trip; and no invented form type when the caller set none.
        t.headers = curl_slist_append(t.headers, "Expect:");
        if (!hasHeader(req, "content-type")) t.headers = curl_slist_append(t.headers, "Content-Type:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);

        if (req.downloadTo) {
            auto target = dirs.resolve(req.downloadTo->first, req.downloadTo->second);
            if (!target || req.downloadTo->second == BaseDir::Resource) {
                error = "refused download file name " + req.downloadTo->first;
                return false;
            }
            t.download = AtomicFile::create(*target, 0644, error);
            if (!t.download) return false;
        }

        const std::string& m = req.method;
        if (req.uploadFile) {
            auto source = dirs.resolve(req.uploadFile->first, req.uploadFile->second);
            if (source) t.upload = std::fopen(source->c_str(), "rb");
            std::error_code ec;
            auto size = source ? std::filesystem::file_size(*source, ec) : 0;
            if (!t.upload || ec) {
                error = "cannot read upload file " + req.uploadFile->first;
                return false;
            }
            t.isUpload = true;
            curl_easy_setopt(e, CURLOPT_READFUNCTION, onRead);
            curl_easy_setopt(e, CURLOPT_READDATA, &t);
            if (m == "POST") {
                curl_easy_setopt(e, CURLOPT_POST, 1L);
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
            } else {
                curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
                curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
                if (m != "PUT") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m.c_str());
            }
        } else if (m == "GET") {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else if (m == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else {
            if (m == "POST" || !req.body.empty()) {
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
                curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, req.body.c_str());
            }
            if (m != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m.c_str());
        }
        return true;
    }

    void fail(RequestId id, const std::string& url, const std::string& message) {
        HttpEvent e;
        e.requestId = id;
        e.url = url;
        e.status = -1;
        e.isError = true;
        e.errorMessage = message;
        events_.push_back(std::move(e));
    }

    void finish(Transfer& t, CURLcode result) {
        HttpEvent e;
        e.requestId = t.id;
        e.url = t.url;
        e.responseHeaders = std::move(t.responseHeaders);
        curl_off_t received = 0;
        curl_easy_getinfo(t.easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
        e.bytesTransferred = static_cast<std::uint64_t>(received);
        e.bytesEstimated = e.bytesTransferred;
        long code = t.status();
        if (result != CURLE_OK) {
            e.status = -1;
            e.isError = true;
            e.errorMessage = !t.fileError.empty() ? t.fileError
                             : t.errorBuffer[0]   ? std::string(t.errorBuffer)
                                                  : std::string(curl_easy_strerror(result));
            if (t.download) t.download->discard();
        } else {
            e.status = static_cast<int>(code);
            if (t.download && code >= 200 && code < 300) {
                std::string error;
                if (t.download->commit(error)) {
                    e.savedFile = t.download->target();
                } else {
                    e.status = -1;
                    e.isError = true;
                    e.errorMessage = error;
                }
            } else {
                if (t.download) t.download->discard();
                e.body = std::move(t.body);
            }
        }
        RequestId id = t.id;
        curl_multi_remove_handle(multi_, t.easy);
        active_.erase(id);  // destroys t
        events_.push_back(std::move(e));
    }

    CURLM* multi_ = nullptr;
    std::map<RequestId, std::unique_ptr<Transfer>> active_;
    std::deque<HttpEvent> events_;
};

}  // namespace

std::unique_ptr<Transport> makeCurlTransport() { return std::make_unique<CurlTransport>(); }

}  // namespace tessel
