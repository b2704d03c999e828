/*
 * Accepts loopback connections and answers one request on each, keeping a record that tests can
 * query. The accept loop hands every connection to a worker, which reads the header block and
 * body, stores the request and only then picks an answer. The record and the release flag are
 * shared between workers and the test thread under one mutex. Listening begins in the constructor,
 * so the port is known as soon as the object exists, and the destructor waits for every thread.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 (a free port) for tests. One thread accepts; each
// connection is answered on its own thread, then closed. Routes given to the constructor answer
// first (longest path prefix wins); every other path gets the built-in answers:
//   /echo...          200, body "<METHOD> <target>\n<request body>", header "X-Reply: Yes"
//   /status/<code>    that status, body "status <code>"
//   /bytes/<n>        200 with n bytes of a fixed pattern
//   /cut              promises 100000 bytes, sends 1000 and hangs up
//   /redirect         302 to /echo/redirected
//   /slow             answers only once release() is called (or the server stops)
//   anything else     404
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

struct SeenRequest {
    std::string method, target, body;
    std::map<std::string, std::string> headers;  // lower-case names
};

struct HttpReply {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
};

// Letters advance by 7 modulo 26: index 0 gives 'a', 1 gives 'h', and 4 gives 28 % 26 = 2, so 'c'.
// As 7 and 26 share no factor, the pattern repeats only after 26 bytes, and a test can rebuild the
// expected content from the length alone.
inline std::string patternBytes(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
    return s;
}

class LocalHttpServer {
public:
    using Handler = std::function<HttpReply(const std::string& target)>;

    explicit LocalHttpServer(std::vector<std::pair<std::string, Handler>> routes = {}) : routes_(std::move(routes)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel choose a free port; getsockname() then reads back which one it
        // was.
        addr.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, because the loop uses the listening socket at once. Running in the
        // constructor body also means that the members declared after acceptor_ are already
        // initialised.
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    // The order matters: stop_ ends the accept loop, release() wakes workers parked in /slow, and
    // joining the acceptor first means workers_ can no longer grow while it is walked. A worker
    // still waiting for bytes can delay this until its read times out.
    ~LocalHttpServer() {
        stop_ = true;
        release();
        acceptor_.join();
        for (auto& t : workers_) t.join();
        ::close(listener_);
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& path) const { return base() + path; }
    // The flag is never reset, so after one call later /slow requests are answered straight away.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        cv_.notify_all();
    }
    // Returns a copy taken under the lock, so the caller can walk it while workers go on adding
    // requests. requests() and wasRequested() build on it and need no lock of their own.
    std::vector<SeenRequest> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    // "GET /path?query" for every request, in arrival order.
    std::vector<std::string> requests() const {
        std::vector<std::string> lines;
        for (const auto& r : seen()) lines.push_back(r.method + " " + r.target);
        return lines;
    }
    bool wasRequested(const std::string& part) const {
        for (const auto& line : requests())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

private:
    void acceptLoop() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            // The 20 ms timeout bounds how long the loop takes to notice stop_ when nobody
            // connects.
            if (::poll(&p, 1, 20) <= 0) continue;
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            workers_.emplace_back([this, fd] { serve(fd); });
        }
    }

    // Appends whatever one recv() delivers, at most 16384 bytes. False means 5 seconds of silence,
    // a closed connection or an error, and callers stop reading on it.
    static bool readSome(int fd, std::string& buf) {
        char chunk[16384];
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return false;
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buf.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    static void sendAll(int fd, const std::string& s) {
        std::size_t off = 0;
        while (off < s.size()) {
            // send() may take only part of the data, hence the offset. MSG_NOSIGNAL turns a client
            // that hung up into an error return instead of a SIGPIPE that would end the test
            // process.
            ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return;
            off += static_cast<std::size_t>(n);
        }
    }

    // extra is placed directly before the blank line that ends the headers, so each header in it
    // must bring its own "\r\n".
    static void reply(int fd, int status, const std::string& body, const std::string& extra = "") {
        sendAll(fd, "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\nConnection: close\r\n" + extra + "\r\n" + body);
    }

    void serve(int fd) {
        std::string buf;
        std::size_t headerEnd;
        // The header block may arrive in several pieces, so reading goes on until the blank line
        // shows up. buf may by then hold the start of the body too.
        while ((headerEnd = buf.find("\r\n\r\n")) == std::string::npos) {
            if (!readSome(fd, buf)) {
                ::close(fd);
                return;
            }
        }
        SeenRequest req;
        std::string head = buf.substr(0, headerEnd);
        std::size_t lineEnd = head.find("\r\n");
        std::string first = head.substr(0, lineEnd);
        // The target lies between the first and last space: in "GET /a?b HTTP/1.1" these are at 3
        // and 8, giving 4 characters from index 4, "/a?b".
        auto sp1 = first.find(' '), sp2 = first.rfind(' ');
        req.method = first.substr(0, sp1);
        req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
        // Without header lines there is no "\r\n" in head; starting at its end skips the loop,
        // where npos + 2 would wrap round to 1.
        std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            auto end = head.find("\r\n", pos);
            if (end == std::string::npos) end = head.size();
            std::string line = head.substr(pos, end - pos);
            auto colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                req.headers[name] = value;
            }
            pos = end + 2;
        }
        std::size_t length = req.headers.count("content-length") ? std::stoul(req.headers["content-length"]) : 0;
        req.body = buf.substr(headerEnd + 4);
        // Bytes that came along with the headers already count towards length. If the client
        // stalls or hangs up early, the request goes on with the part that arrived.
        while (req.body.size() < length && readSome(fd, req.body)) {
        }
        {
            // Recorded before the answer is sent, so a test that has received its reply will find
            // the request in seen().
            std::lock_guard lock(mutex_);
            seen_.push_back(req);
        }
        answer(fd, req);
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }

    const Handler* routeFor(const std::string& target) const {
        const Handler* route = nullptr;
        std::size_t best = 0;
        for (const auto& [prefix, handler] : routes_) {
            // rfind(prefix, 0) == 0 tests for "starts with". For "/a/b/c", the prefix "/a/b" (4)
            // beats "/a" (2) in either order. Through >=, the later of two equal prefixes wins and
            // an empty prefix can serve as a catch-all.
            if (target.rfind(prefix, 0) == 0 && prefix.size() >= best) {
                best = prefix.size();
                route = &handler;
            }
        }
        return route;
    }

    void answer(int fd, const SeenRequest& req) {
        const std::string& t = req.target;
        if (const Handler* route = routeFor(t)) {
            // Handlers run on the connection's worker thread without the mutex, so two requests
            // can be inside the same handler at once.
            HttpReply r = (*route)(t);
            // A HEAD reply states the length the body would have but leaves the body out.
            if (req.method == "HEAD") {
                sendAll(fd, "HTTP/1.1 " + std::to_string(r.status) + " X\r\nContent-Type: " + r.contentType +
                                "\r\nContent-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n");
            } else {
                reply(fd, r.status, r.body, "Content-Type: " + r.contentType + "\r\n");
            }
        } else if (t.rfind("/echo", 0) == 0) {
            reply(fd, 200, req.method + " " + t + "\n" + req.body, "X-Reply: Yes\r\n");
        } else if (t.rfind("/status/", 0) == 0) {
            int code = std::stoi(t.substr(8));
            reply(fd, code, "status " + std::to_string(code));
        } else if (t.rfind("/bytes/", 0) == 0) {
            reply(fd, 200, patternBytes(std::stoul(t.substr(7))));
        } else if (t == "/cut") {
            // Sent by hand because reply() would state the true length, and the mismatch is the
            // point here.
            sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" + patternBytes(1000));
        } else if (t == "/redirect") {
            reply(fd, 302, "moved", "Location: /echo/redirected\r\n");
        } else if (t == "/slow") {
            std::unique_lock lock(mutex_);
            // Waiting gives up the mutex, so other requests can be recorded and release() can get
            // in. It is unlocked again before sending, so that a slow client doesn't block them.
            cv_.wait(lock, [this] { return released_ || stop_; });
            lock.unlock();
            reply(fd, 200, "late");
        } else {
            reply(fd, 404, "no route");
        }
    }

    std::vector<std::pair<std::string, Handler>> routes_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    // Filled only by the accept thread; the destructor touches it after joining that thread, so it
    // needs no lock.
    std::vector<std::thread> workers_;
    // Guards seen_ and released_; mutable so that the const query methods can lock it.
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool released_ = false;
    std::vector<SeenRequest> seen_;
};

}  // namespace testsupport
