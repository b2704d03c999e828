#pragma once
// A listener list that tolerates listeners being added or removed while it dispatches.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tessel {

using ListenerId = std::uint64_t;

template <class... Args>
class Signal {
public:
    using Listener = std::function<void(Args...)>;

    ListenerId connect(Listener fn) {
        entries_.push_back({++lastId_, std::make_shared<Listener>(std::move(fn))});
        return lastId_;
    }
    void disconnect(ListenerId id) {
        std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
    }
    void clear() { entries_.clear(); }
    bool empty() const { return entries_.empty(); }

    // Listeners added during dispatch are not called this round; removed ones are skipped.
    void emit(Args... args) {
        auto snapshot = entries_;
        for (auto& e : snapshot) {
            if (isConnected(e.id)) (*e.fn)(args...);
        }
    }

private:
    struct Entry {
        ListenerId id;
        std::shared_ptr<Listener> fn;
    };
    bool isConnected(ListenerId id) const {
        for (auto& e : entries_)
            if (e.id == id) return true;
        return false;
    }
    std::vector<Entry> entries_;
    ListenerId lastId_ = 0;
};

// Like Signal, but each listener answers whether it consumed the event; dispatch stops at the
// first that does, and emit() tells whether anyone did.
template <class... Args>
class ConsumableSignal {
public:
    using Listener = std::function<bool(Args...)>;

    ListenerId connect(Listener fn) {
        entries_.push_back({++lastId_, std::make_shared<Listener>(std::move(fn))});
        return lastId_;
    }
    void disconnect(ListenerId id) {
        std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
    }
    bool empty() const { return entries_.empty(); }

    bool emit(Args... args) {
        auto snapshot = entries_;
        for (auto& e : snapshot) {
            bool live = false;
            for (auto& x : entries_) live = live || x.id == e.id;
            if (live && (*e.fn)(args...)) return true;
        }
        return false;
    }

private:
    struct Entry {
        ListenerId id;
        std::shared_ptr<Listener> fn;
    };
    std::vector<Entry> entries_;
    ListenerId lastId_ = 0;
};

}  // namespace tessel
