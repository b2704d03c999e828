#include <utility>

#include "net/Http.h"

namespace tessel {

struct Network::Pending {
    std::shared_ptr<HttpListener> listener;
    OwnerRef owner;  // the listener is dropped once its owner has ended
    bool background = false;
    bool wantsProgress = false;
    bool cancelled = false;
    bool cutOff = false;  // ended as unreachable because the network was switched off
    std::string url;
};

Network::Network(Runtime& runtime, const Directories& dirs, std::unique_ptr<Transport> transport)
    : runtime_(runtime), dirs_(dirs), transport_(std::move(transport)) {
    runtime_.addPollable(this);
}

Network::~Network() {
    runtime_.removePollable(this);
    // Nothing is delivered any more; stop the transfers so no bytes move for a dead engine.
    for (auto& [id, pending] : pending_) transport_->cancel(id);
}

RequestId Network::request(HttpRequest req, HttpListener listener, const Lifetime* owner) {
    RequestId id = ++lastId_;
    auto pending = std::make_unique<Pending>();
    pending->listener = std::make_shared<HttpListener>(std::move(listener));
    pending->owner = OwnerRef(owner);
    pending->background = req.background;
    pending->wantsProgress = req.progress;
    pending->url = req.url;
    pending->cutOff = !reachable_;
    pending_[id] = std::move(pending);
    // The transport only queues what happens; events reach the listener from poll(), never from here.
    if (reachable_) transport_->start(id, req, dirs_);
    return id;
}

void Network::setReachable(bool reachable) {
    reachable_ = reachable;
    if (reachable) return;
    for (auto& [id, pending] : pending_) {
        if (pending->cancelled || pending->cutOff) continue;
        pending->cutOff = true;
        transport_->cancel(id);
    }
}

void Network::cancel(RequestId id) {
    auto it = pending_.find(id);
    if (it == pending_.end() || it->second->cancelled) return;
    it->second->cancelled = true;
    transport_->cancel(id);
}

bool Network::isInFlight(RequestId id) const { return pending_.count(id) != 0; }

std::size_t Network::inFlightCount(bool includeBackground) const {
    std::size_t n = 0;
    for (auto& [id, pending] : pending_) {
        if (includeBackground || !pending->background) ++n;
    }
    return n;
}

bool Network::poll() {
    std::vector<HttpEvent> events;
    transport_->poll(events);

    // What the transport says about a request that was cut off no longer counts.
    std::erase_if(events, [this](const HttpEvent& e) {
        auto it = pending_.find(e.requestId);
        return it != pending_.end() && it->second->cutOff;
    });
    for (auto& [id, pending] : pending_) {
        if (!pending->cutOff) continue;
        HttpEvent e;
        e.requestId = id;
        e.status = pending->cancelled ? 0 : -1;
        e.isError = true;
        e.cancelled = pending->cancelled;
        e.errorMessage = pending->cancelled ? "cancelled" : "the network is unreachable";
        events.push_back(std::move(e));
    }

    // A cancelled request whose transport said nothing more still ends exactly once.
    for (auto& [id, pending] : pending_) {
        if (!pending->cancelled || pending->cutOff) continue;
        bool ends = false;
        for (auto& e : events) ends = ends || (e.requestId == id && e.phase == HttpEvent::Phase::Ended);
        if (!ends) {
            HttpEvent e;
            e.requestId = id;
            e.isError = true;
            e.cancelled = true;
            e.errorMessage = "cancelled";
            events.push_back(std::move(e));
        }
    }

    for (auto& event : events) {
        // Looked up afresh for each event: a listener may have started or cancelled requests.
        auto it = pending_.find(event.requestId);
        if (it == pending_.end()) continue;  // already ended (e.g. cancelled): never a second end
        Pending& pending = *it->second;
        if (event.url.empty()) event.url = pending.url;
        if (event.phase == HttpEvent::Phase::Progress && !pending.wantsProgress) continue;
        if (pending.cancelled && event.phase != HttpEvent::Phase::Ended) continue;

        auto listener = pending.listener;
        bool ownerAlive = pending.owner.alive();
        if (event.phase == HttpEvent::Phase::Ended) pending_.erase(it);
        if (ownerAlive && listener && *listener) {
            runtime_.runGuarded("network", [&] { (*listener)(event); });
        }
    }
    return transport_->repliesOnItsOwn() && inFlightCount(false) > 0;
}

void Network::waitForActivity(double maxMs) {
    if (pending_.empty() || maxMs <= 0) return;
    transport_->wait(maxMs);
}

std::string urlEncode(const std::string& s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size() * 3);
    for (unsigned char c : s) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

}  // namespace tessel
