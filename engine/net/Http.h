#pragma once
// Asynchronous HTTP. A request returns its id at once; its listener hears progress and exactly one
// "ended" event later on the event thread. Status -1 means the host could not be reached
// (isError set). A listener bound to a Lifetime is dropped when that ends.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Runtime.h"
#include "storage/Directories.h"

namespace tessel {

using RequestId = std::uint64_t;

struct HttpRequest {
    std::string method = "GET";
    std::string url;  // full address, query included
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Upload: the body is this file's bytes instead (progress events are sent).
    std::optional<std::pair<std::string, BaseDir>> uploadFile;
    // Download: a 2xx body is written to this file (atomically); other bodies stay in `body`.
    std::optional<std::pair<std::string, BaseDir>> downloadTo;
    bool progress = false;    // send progress events
    double timeoutMs = 30000;
    // Background requests (long polls) do not hold the virtual clock.
    bool background = false;
};

struct HttpEvent {
    enum class Phase { Began, Progress, Ended };
    Phase phase = Phase::Ended;
    RequestId requestId = 0;
    int status = 0;          // HTTP status; -1 unreachable; 0 before headers
    bool isError = false;    // no HTTP answer (unreachable, timeout, cancelled, file error)
    bool cancelled = false;  // ended by cancel(): isError, status 0, errorMessage "cancelled"
    std::string errorMessage;
    std::string body;        // Ended: the reply body (not for a saved download)
    std::map<std::string, std::string> responseHeaders;  // lower-case names
    std::uint64_t bytesTransferred = 0;
    std::uint64_t bytesEstimated = 0;
    std::optional<std::filesystem::path> savedFile;  // download written here
    std::string url;
};

using HttpListener = std::function<void(const HttpEvent&)>;

// What actually moves bytes: libcurl in the app, a scripted fake in tests.
class Transport {
public:
    virtual ~Transport() = default;
    // Starts slow set-up (loading libraries) in the background. A platform may call it when its
    // own start-up is over (the desktop window: once it shows), so the two do not compete; the
    // first request starts it too.
    virtual void warmUp() {}
    // Starts a request; events are handed back through poll().
    virtual void start(RequestId id, const HttpRequest& req, const Directories& dirs) = 0;
    virtual void cancel(RequestId id) = 0;
    // Appends what has happened since the last poll.
    virtual void poll(std::vector<HttpEvent>& out) = 0;
    // Blocks up to maxMs for something to happen (for the virtual clock's wait).
    virtual void wait(double maxMs) = 0;
    // False for a transport whose unanswered requests wait for someone to answer them (the
    // scripted fake): the virtual clock then has nothing to wait for.
    virtual bool repliesOnItsOwn() const { return true; }
};

std::unique_ptr<Transport> makeCurlTransport();

class Network : public Pollable {
public:
    Network(Runtime& runtime, const Directories& dirs, std::unique_ptr<Transport> transport);
    ~Network() override;

    RequestId request(HttpRequest req, HttpListener listener, const Lifetime* owner = nullptr);
    // Cancelled requests end with isError, cancelled and errorMessage "cancelled" (status 0)...
    // unless the transport had already finished them, in which case that answer is delivered.
    void cancel(RequestId id);
    bool isInFlight(RequestId id) const;
    std::size_t inFlightCount(bool includeBackground = false) const;
    Transport& transport() { return *transport_; }
    // Off: every request, those in flight included, ends as unreachable (status -1) on the next
    // poll, until the network is back. For tests and scripts that take the device offline.
    void setReachable(bool reachable);
    bool reachable() const { return reachable_; }

    // Delivers the transport's events; true while foreground requests are in flight on a
    // transport that answers by itself.
    bool poll() override;
    // Blocks up to maxMs of real time for a reply (nothing to wait for: returns at once).
    void waitForActivity(double maxMs) override;

private:
    struct Pending;
    Runtime& runtime_;
    const Directories& dirs_;
    std::unique_ptr<Transport> transport_;
    std::map<RequestId, std::unique_ptr<Pending>> pending_;
    RequestId lastId_ = 0;
    bool reachable_ = true;
};

// Percent-encodes every byte except unreserved characters (RFC 3986).
std::string urlEncode(const std::string& s);

}  // namespace tessel
