#pragma once
// Listener lists that tolerate listeners being added or removed while they dispatch. A listener
// connected with an owner is dropped once that owner's lifetime ends.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/Lifetime.h"

namespace tessel {

using ListenerId = std::uint64_t;

template <class Fn>
class ListenerList {
public:
    using Listener = std::function<Fn>;

    ListenerId connect(Listener fn, const Lifetime* owner = nullptr) {
        entries_.push_back({++lastId_, std::make_shared<Listener>(std::move(fn)), OwnerRef(owner)});
        return lastId_;
    }
    void disconnect(ListenerId id) {
        std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
    }
    void clear() { entries_.clear(); }
    bool empty() const {
        for (auto& e : entries_)
            if (e.owner.alive()) return false;
        return true;
    }

protected:
    // Calls each listener connected when dispatch began and still connected (and owned) when its
    // turn comes, until call answers true. Answers whether one did.
    template <class Call>
    bool dispatch(Call&& call) {
        std::erase_if(entries_, [](const Entry& e) { return !e.owner.alive(); });
        auto snapshot = entries_;
        for (auto& e : snapshot) {
            if (isLive(e.id) && call(*e.fn)) return true;
        }
        return false;
    }

private:
    struct Entry {
        ListenerId id;
        std::shared_ptr<Listener> fn;
        OwnerRef owner;
    };
    bool isLive(ListenerId id) const {
        for (auto& e : entries_)
            if (e.id == id) return e.owner.alive();
        return false;
    }
    std::vector<Entry> entries_;
    ListenerId lastId_ = 0;
};

template <class... Args>
class Signal : public ListenerList<void(Args...)> {
public:
    // Listeners added during dispatch are not called this round; removed ones are skipped.
    void emit(Args... args) {
        this->dispatch([&](auto& fn) {
            fn(args...);
            return false;
        });
    }
};

// Each listener answers whether it consumed the event; dispatch stops at the first that does,
// and emit() tells whether anyone did.
template <class... Args>
class ConsumableSignal : public ListenerList<bool(Args...)> {
public:
    bool emit(Args... args) {
        return this->dispatch([&](auto& fn) { return fn(args...); });
    }
};

}  // namespace tessel
