#pragma once
// A scripted transport for tests: records every request and answers from handlers or by hand.
#include <deque>
#include <map>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "net/Http.h"

namespace tessel {

struct FakeReply {
    FakeReply() = default;
    // Not an aggregate on purpose: FakeReply{200, "body"} builds without missing-field warnings.
    FakeReply(int status_, std::string body_ = {}, std::map<std::string, std::string> headers_ = {})
        : status(status_), body(std::move(body_)), headers(std::move(headers_)) {}
    static FakeReply offline() {
        FakeReply r;
        r.unreachable = true;
        return r;
    }
    static FakeReply held() {
        FakeReply r;
        r.hold = true;
        return r;
    }

    int status = 200;
    std::string body;
    std::map<std::string, std::string> headers;
    bool unreachable = false;   // ends with status -1
    bool hold = false;          // no reply until respond() is called for it
};

struct RecordedRequest {
    RequestId id = 0;
    HttpRequest request;
    std::string uploadedBytes;  // the upload file's content when there was one
    bool answered = false;
    bool cancelled = false;
};

class FakeTransport final : public Transport {
public:
    using Handler = std::function<FakeReply(const HttpRequest&)>;

    // The first handler whose method matches ("" = any) and whose regex finds a match in the url
    // answers. Requests that no handler answers are held.
    void on(std::string method, std::string urlRegex, Handler h);
    void clearHandlers();
    // Answers a held request.
    void respond(RequestId id, FakeReply reply);
    // Answers the oldest held request whose url contains urlPart; false if none.
    bool respondTo(const std::string& urlPart, FakeReply reply);
    // Every request made is answered unreachable (status -1) while offline.
    void setOffline(bool off) { offline_ = off; }

    const std::vector<RecordedRequest>& requests() const { return requests_; }
    std::vector<const RecordedRequest*> held() const;
    const RecordedRequest* last() const { return requests_.empty() ? nullptr : &requests_.back(); }
    void clearLog() { requests_.clear(); }

    void start(RequestId id, const HttpRequest& req, const Directories& dirs) override;
    void cancel(RequestId id) override;
    void poll(std::vector<HttpEvent>& out) override;
    void wait(double) override {}
    // Held requests are answered by the test, never by waiting.
    bool repliesOnItsOwn() const override { return false; }

private:
    struct Route {
        std::string method;
        std::regex url;
        Handler handler;
    };
    void finish(RecordedRequest& r, const FakeReply& reply);
    std::vector<Route> routes_;
    std::vector<RecordedRequest> requests_;
    std::deque<HttpEvent> ready_;
    const Directories* dirs_ = nullptr;
    bool offline_ = false;
};

}  // namespace tessel
