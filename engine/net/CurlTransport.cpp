// HTTP on libcurl's multi interface. Nothing blocks: start() only adds a transfer, poll() moves
// the bytes that are ready and reports what happened, wait() sleeps until a socket is ready.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <map>

#include "net/CurlLibrary.h"
#include "net/Http.h"
#include "storage/AtomicFile.h"

namespace tessel {
namespace {

// The cast to unsigned char is needed because tolower() is undefined for negative values, which a
// plain char may hold for bytes above 127.
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Gives an empty string for blank input. For " text/html\r\n", b is 1 and e is 9, so nine
// characters are kept.
std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// One request's libcurl handle and all that must live as long as it does. libcurl is given raw
// pointers to this object and its error buffer, so it must not move once configured; begin()
// therefore keeps it behind a unique_ptr.
struct Transfer {
    explicit Transfer(const CurlLibrary& c) : curl(c) {}
    const CurlLibrary& curl;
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
    // Not owned: the transport's own event queue, which onProgress() writes to.
    std::deque<HttpEvent>* events = nullptr;
    // Starting at -1 lets the first report through, even one of 0 bytes out of 0.
    curl_off_t lastNow = -1, lastTotal = -1;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    long status() const {
        long code = 0;
        curl.easyGetinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }
    // The handle must already be out of the multi handle here; cancel(), finish() and the
    // transport's destructor remove it first, and a transfer that failed in begin() was not added.
    ~Transfer() {
        if (upload) std::fclose(upload);
        if (headers) curl.slistFreeAll(headers);
        if (easy) curl.easyCleanup(easy);
        // download (if never committed) removes its temporary file by itself
    }
};

// Called by libcurl with a piece of the reply. Returning fewer bytes than were offered makes
// libcurl end the transfer with an error, and finish() then prefers fileError to libcurl's own
// message.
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

// Called once per header line. "Content-Type: text/html\r\n" has its colon at 12 and is stored as
// "content-type" with the value "text/html". A repeated name keeps the last value, and the blank
// line that closes the headers has no colon and is passed over.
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

// Returning 0 tells libcurl the body is complete, so a read error must be told apart from the end
// of the file and abort instead.
size_t onRead(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = std::fread(buffer, size, count, t->upload);
    if (n == 0 && std::ferror(t->upload)) return CURL_READFUNC_ABORT;
    return n;
}

// libcurl calls this often, even when nothing has moved, so an event is queued only if a count
// differs from the last report: 1000 of 4000 seen twice gives one event. A non-zero return would
// abort the transfer. The total is 0 while libcurl does not know it.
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

// `name` must be given in lower case, since only the request's own names are lowered before
// comparing.
bool hasHeader(const HttpRequest& req, const std::string& name) {
    for (auto& [k, v] : req.headers) {
        if (lower(k) == name) return true;
    }
    return false;
}

// Has two stages. Until multi_ exists, requests sit in queued_; poll() then moves them to active_,
// where libcurl works on them. Everything that happens goes through events_ and leaves by poll().
// There is no locking, so the calls must not overlap between threads.
class CurlTransport final : public Transport {
public:
    CurlTransport() = default;
    ~CurlTransport() override {
        // An opening still under way must not meet the process's exit: OpenSSL's exit handler
        // would tear down what it is setting up.
        if (warmedUp_) CurlLibrary::opened(-1);
        // Without a multi handle no transfer was begun. Otherwise the order counts: take the easy
        // handles out, let clear() free them, then free the multi handle.
        if (!multi_) return;
        for (auto& [id, t] : active_) curl_->multiRemove(multi_, t->easy);
        active_.clear();
        curl_->multiCleanup(multi_);
    }

    void warmUp() override {
        CurlLibrary::preload();
        warmedUp_ = true;
    }

    void start(RequestId id, const HttpRequest& req, const Directories& dirs) override {
        // Queued before anything can fail, so a request refused in begin() still reports Began
        // ahead of its end.
        HttpEvent began;
        began.phase = HttpEvent::Phase::Began;
        began.requestId = id;
        began.url = req.url;
        events_.push_back(std::move(began));
        if (multi_) {
            begin(id, req, dirs);
            return;
        }
        warmUp();
        // The request is copied but `dirs` is kept as a pointer, so the caller's Directories must
        // outlive the wait.
        queued_.push_back(Queued{id, req, &dirs});  // begun once libcurl is open
    }

    void cancel(RequestId id) override {
        auto waiting = std::find_if(queued_.begin(), queued_.end(), [id](const Queued& q) { return q.id == id; });
        auto it = active_.find(id);
        if (waiting != queued_.end()) {
            queued_.erase(waiting);
        } else if (it != active_.end()) {
            // Erasing frees the easy handle, so it has to leave the multi handle first.
            curl_->multiRemove(multi_, it->second->easy);
            active_.erase(it);
        } else {
            return;  // finished already: its end is queued
        }
        // The phase and status keep their defaults, Ended and 0, and the event goes out with the
        // next poll().
        HttpEvent e;
        e.requestId = id;
        e.isError = true;
        e.cancelled = true;
        e.errorMessage = "cancelled";
        events_.push_back(std::move(e));
    }

    // Waiting requests are begun first so that this same call can move them along. multiPerform()
    // runs the callbacks, which may queue Progress events, and only then are finished transfers
    // collected, so an end follows its own progress. Events are appended to `out`, which is not
    // cleared.
    void poll(std::vector<HttpEvent>& out) override {
        if (!queued_.empty() && CurlLibrary::opened()) beginQueued();
        if (multi_) {
            int running = 0;
            curl_->multiPerform(multi_, &running);
            int left = 0;
            while (CURLMsg* msg = curl_->multiInfoRead(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* raw = nullptr;
                // Gets back the Transfer that configure() stored as the private pointer. finish()
                // takes the result by value because removing the handle makes `msg` invalid.
                curl_->easyGetinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
                if (raw) finish(*raw, msg->data.result);
            }
        }
        while (!events_.empty()) {
            out.push_back(std::move(events_.front()));
            events_.pop_front();
        }
    }

    // Returns at once if events already wait for poll(). Before libcurl is ready, the thing to
    // wait for is its opening, and only if a request needs it.
    void wait(double maxMs) override {
        if (!events_.empty() || maxMs <= 0) return;
        if (!multi_) {
            if (!queued_.empty()) CurlLibrary::opened(maxMs);
            return;
        }
        int numfds = 0;
        // Sleeps for the whole time even when there are no transfers, unless something wakes it.
        // The cast drops fractions, so 0.5 ms becomes 0 and does not sleep.
        curl_->multiPoll(multi_, nullptr, 0, static_cast<int>(maxMs), &numfds);
    }

private:
    struct Queued {
        RequestId id;
        HttpRequest req;
        const Directories* dirs;
    };

    // With libcurl open: the multi handle, then the transfers that waited for it, in order.
    void beginQueued() {
        std::string error;
        curl_ = CurlLibrary::get(error);
        // If this or the opening fails, multi_ stays null and the waiting requests end with the
        // error below. A later start() queues again and comes back here at the next poll().
        if (curl_) multi_ = curl_->multiInit();
        if (curl_ && !multi_) error = "cannot create the transfer list";
        // Taken out as a whole, so the queue is empty afterwards whatever the outcome; clear() is
        // there because a moved-from deque has no guaranteed content.
        std::deque<Queued> waiting = std::move(queued_);
        queued_.clear();
        for (const Queued& q : waiting) {
            if (multi_) {
                begin(q.id, q.req, *q.dirs);
            } else {
                fail(q.id, q.req.url, error);
            }
        }
    }

    // The transfer joins active_ only once libcurl has accepted it. On an early return the
    // unique_ptr frees whatever was set up so far, and the request ends through fail().
    void begin(RequestId id, const HttpRequest& req, const Directories& dirs) {
        auto t = std::make_unique<Transfer>(*curl_);
        t->id = id;
        t->url = req.url;
        t->events = &events_;
        t->wantsProgress = req.progress;
        std::string error;
        if (!configure(*t, req, dirs, error)) {
            fail(id, req.url, error);
            return;
        }
        CURLMcode rc = curl_->multiAdd(multi_, t->easy);
        if (rc != CURLM_OK) {
            fail(id, req.url, curl_->multiStrerror(rc));
            return;
        }
        active_[id] = std::move(t);
    }

    // On false, `error` holds the reason and the caller drops `t`, whose destructor releases the
    // handle, headers and files opened up to then.
    bool configure(Transfer& t, const HttpRequest& req, const Directories& dirs, std::string& error) {
        t.easy = curl_->easyInit();
        if (!t.easy) {
            error = "cannot create a transfer";
            return false;
        }
        CURL* e = t.easy;
        // The function is variadic and converts nothing, so numbers must be passed exactly as long
        // or curl_off_t, hence 1L and the casts. libcurl copies the URL string but not the header
        // list or error buffer, which is why `t` owns those.
        const auto set = curl_->easySetopt;
        set(e, CURLOPT_PRIVATE, &t);
        set(e, CURLOPT_URL, req.url.c_str());
        // Addresses can come from outside (feeds); only the web's schemes are followed.
        set(e, CURLOPT_PROTOCOLS_STR, "http,https");
        set(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(e, CURLOPT_FOLLOWLOCATION, 1L);
        set(e, CURLOPT_MAXREDIRS, 8L);
        set(e, CURLOPT_NOSIGNAL, 1L);
        set(e, CURLOPT_ACCEPT_ENCODING, "");
        set(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
        // Limits the transfer as a whole. Zero or less leaves libcurl's default, which is no
        // limit.
        if (req.timeoutMs > 0) set(e, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeoutMs));
        set(e, CURLOPT_WRITEFUNCTION, onBody);
        set(e, CURLOPT_WRITEDATA, &t);
        set(e, CURLOPT_HEADERFUNCTION, onHeader);
        set(e, CURLOPT_HEADERDATA, &t);
        set(e, CURLOPT_XFERINFOFUNCTION, onProgress);
        set(e, CURLOPT_XFERINFODATA, &t);
        set(e, CURLOPT_NOPROGRESS, req.progress ? 0L : 1L);

        for (auto& [name, value] : req.headers) {
            // "Name;" is how curl sends a header with an empty value.
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            // The append copies the text, so `line` may go out of scope, and it returns the list's
            // head, which has to be stored.
            t.headers = curl_->slistAppend(t.headers, line.c_str());
        }
        // No "Expect: 100-continue" round trip; and no invented form type when the caller set none.
        t.headers = curl_->slistAppend(t.headers, "Expect:");
        // A name with nothing after the colon removes libcurl's own header, so this is left out
        // when the caller gave a type.
        if (!hasHeader(req, "content-type")) t.headers = curl_->slistAppend(t.headers, "Content-Type:");
        set(e, CURLOPT_HTTPHEADER, t.headers);

        if (req.downloadTo) {
            auto target = dirs.resolve(req.downloadTo->first, req.downloadTo->second);
            // The resource directory is refused as a place to write, as is a name that does not
            // resolve.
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
            // An unresolved name leaves `ec` clear and the size 0, but then the file was not
            // opened either, so the first test catches it.
            if (!t.upload || ec) {
                error = "cannot read upload file " + req.uploadFile->first;
                return false;
            }
            t.isUpload = true;
            set(e, CURLOPT_READFUNCTION, onRead);
            set(e, CURLOPT_READDATA, &t);
            if (m == "POST") {
                set(e, CURLOPT_POST, 1L);
                set(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
            } else {
                set(e, CURLOPT_UPLOAD, 1L);
                set(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
                // CURLOPT_UPLOAD sends PUT by itself; another method, such as PATCH, just replaces
                // the word in the request line.
                if (m != "PUT") set(e, CURLOPT_CUSTOMREQUEST, m.c_str());
            }
        } else if (m == "GET") {
            set(e, CURLOPT_HTTPGET, 1L);
        } else if (m == "HEAD") {
            set(e, CURLOPT_NOBODY, 1L);
        } else {
            // Setting post fields turns the request into a POST, which is renamed below: PUT with
            // "abc" sets size 3, copies the body, then sets the name. The size must come before
            // the copy, or libcurl would measure the body itself and stop at a zero byte. DELETE
            // without a body skips this and gets just its name.
            if (m == "POST" || !req.body.empty()) {
                set(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
                set(e, CURLOPT_COPYPOSTFIELDS, req.body.c_str());
            }
            if (m != "POST") set(e, CURLOPT_CUSTOMREQUEST, m.c_str());
        }
        return true;
    }

    // Ends a request that libcurl did not take on. The reason travels as an event, so start()
    // reports no failure to its caller.
    void fail(RequestId id, const std::string& url, const std::string& message) {
        HttpEvent e;
        e.requestId = id;
        e.url = url;
        e.status = -1;
        e.isError = true;
        e.errorMessage = message;
        events_.push_back(std::move(e));
    }

    // Builds the final event from a transfer libcurl is done with, then destroys the transfer; `t`
    // must not be used after the erase.
    void finish(Transfer& t, CURLcode result) {
        HttpEvent e;
        e.requestId = t.id;
        e.url = t.url;
        e.responseHeaders = std::move(t.responseHeaders);
        curl_off_t received = 0;
        curl_->easyGetinfo(t.easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
        e.bytesTransferred = static_cast<std::uint64_t>(received);
        e.bytesEstimated = e.bytesTransferred;
        long code = t.status();
        if (result != CURLE_OK) {
            e.status = -1;
            e.isError = true;
            // The most specific reason wins: our own file error, then libcurl's detailed text for
            // this transfer, then its general text for the code.
            e.errorMessage = !t.fileError.empty() ? t.fileError
                             : t.errorBuffer[0]   ? std::string(t.errorBuffer)
                                                  : std::string(curl_->easyStrerror(result));
            if (t.download) t.download->discard();
        } else {
            // An HTTP error is still an answer: a 404 gives status 404 with isError false and its
            // page in `body`, and a requested download file is discarded.
            e.status = static_cast<int>(code);
            if (t.download && code >= 200 && code < 300) {
                std::string error;
                // The target file is put in place only here, after the whole reply has arrived. If
                // that fails, the request ends as an error in spite of its 2xx answer.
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
        // Copied because erase() takes the key by reference, and t.id would be destroyed along
        // with the transfer.
        RequestId id = t.id;
        curl_->multiRemove(multi_, t.easy);
        active_.erase(id);  // destroys t
        events_.push_back(std::move(e));
    }

    bool warmedUp_ = false;
    // Null until beginQueued() has the library; the code that uses it runs only for requests begun
    // after that.
    const CurlLibrary* curl_ = nullptr;
    CURLM* multi_ = nullptr;
    std::deque<Queued> queued_;  // asked for before libcurl was open
    std::map<RequestId, std::unique_ptr<Transfer>> active_;
    // Transfers hold a pointer to this queue, one more reason why the transport cannot be moved
    // while any are active.
    std::deque<HttpEvent> events_;
};

}  // namespace

// Does not touch libcurl yet; loading starts with warmUp() or the first start().
std::unique_ptr<Transport> makeCurlTransport() { return std::make_unique<CurlTransport>(); }

}  // namespace tessel
