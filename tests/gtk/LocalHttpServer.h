/*
 * Listens on a loopback port the system picks and answers each connection on a thread of its own.
 * The acceptor thread hands an accepted socket to a worker, which reads the request head, logs
 * method and target, runs the matching handler, sends one reply and closes. The test reads the log
 * while workers may be adding to it, so a mutex guards it; the routes stay fixed after
 * construction and are read without a lock.
 */
#pragma once
// A tiny HTTP/1.0 server on 127.0.0.1 for the GUI tests: fixed routes by path prefix, and a
// record of every request line it received (so a test can prove an address was never asked for).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gtktest {

struct HttpReply {
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    std::string body;
};

class LocalHttpServer {
public:
    using Handler = std::function<HttpReply(const std::string& target)>;

    // Routes are matched by the longest path prefix; unknown paths answer 404.
    explicit LocalHttpServer(std::vector<std::pair<std::string, Handler>> routes) : routes_(std::move(routes)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 asks for any free port, so test runs side by side do not collide; getsockname
        // then reads back the number that base() needs.
        a.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(fd_, 16);
        // Started last, in the body, because the loop uses the mutex and the log, which are
        // declared after acceptor_.
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~LocalHttpServer() {
        stop_ = true;
        // The acceptor is joined first: after that nothing adds to workers_, so the loop joins
        // them all, and the socket closes when no thread polls it any more.
        acceptor_.join();
        for (auto& t : workers_) t.join();
        ::close(fd_);
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // "GET /path?query" for every request, in arrival order.
    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    bool wasRequested(const std::string& pathPart) const {
        for (const auto& r : requests())
            if (r.find(pathPart) != std::string::npos) return true;
        return false;
    }

private:
    void acceptLoop() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms limit lets the loop notice stop_ even when no client connects.
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            workers_.emplace_back([this, c] { serve(c); });
        }
    }

    void serve(int c) {
        std::string in;
        char buf[4096];
        // Stops at the blank line that ends the head. A client silent for 2 seconds or gone also
        // ends the reading, and whatever came so far is treated as the request.
        while (in.find("\r\n\r\n") == std::string::npos && in.size() < 65536) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            in.append(buf, static_cast<std::size_t>(n));
        }
        const std::string line = in.substr(0, in.find("\r\n"));
        const auto sp1 = line.find(' ');
        const auto sp2 = line.find(' ', sp1 + 1);
        const std::string method = line.substr(0, sp1);
        // For "GET /a HTTP/1.0" the spaces are at 3 and 6, so 2 characters are taken: "/a".
        // Without a second space the length wraps to a huge number and substr takes the rest.
        const std::string target = sp1 == std::string::npos ? "" : line.substr(sp1 + 1, sp2 - sp1 - 1);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(method + " " + target);
        }
        const Handler* route = nullptr;
        std::size_t best = 0;
        for (const auto& [prefix, handler] : routes_) {
            // With "/" and "/page", the target "/page/1" goes to the second, as 5 beats 1.
            // Equality is allowed so that an empty prefix can match; of two equal prefixes the
            // later one wins.
            if (target.rfind(prefix, 0) == 0 && prefix.size() >= best) {
                best = prefix.size();
                route = &handler;
            }
        }
        HttpReply reply = route ? (*route)(target) : HttpReply{404, "text/plain", "not found"};
        std::string out = "HTTP/1.0 " + std::to_string(reply.status) + " X\r\nContent-Type: " + reply.contentType +
                          "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
        if (method != "HEAD") out += reply.body;
        for (std::size_t sent = 0; sent < out.size();) {
            // send may take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a client
            // that hung up into an error instead of a signal that would end the test process.
            ssize_t n = ::send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::close(c);
    }

    std::vector<std::pair<std::string, Handler>> routes_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::vector<std::thread> workers_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

}  // namespace gtktest
