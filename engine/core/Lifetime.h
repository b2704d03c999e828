#pragma once
// A lifetime token. Timers, transitions, replies and listeners bound to a Lifetime are dropped
// once it ends (destroyed or reset), so a late callback never reaches a dead owner.
#include <memory>

namespace tessel {

class Lifetime {
public:
    Lifetime() : token_(std::make_shared<char>(0)) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    std::weak_ptr<void> token() const { return token_; }
    // Ends everything bound so far and starts a fresh lifetime (a scene that is left and re-entered).
    void reset() { token_ = std::make_shared<char>(0); }

private:
    std::shared_ptr<char> token_;
};

// What a callback keeps of the optional owner it was given: without an owner it is always
// live, with one only until that owner's lifetime ends.
class OwnerRef {
public:
    OwnerRef() = default;
    explicit OwnerRef(const Lifetime* owner) : bound_(owner != nullptr) {
        if (owner) token_ = owner->token();
    }
    bool alive() const { return !bound_ || !token_.expired(); }

private:
    bool bound_ = false;
    std::weak_ptr<void> token_;
};

}  // namespace tessel
