#pragma once
// Match scores the server has not confirmed yet. A score is written to the device (store
// "pendingScores", one atomic file) before it is sent and leaves it only when the server has
// answered for it: stored, or refused for good (code 141). Whatever is left — the match
// screen's attempts all failed, the app was closed with the request in flight — is sent again
// at start-up, on every resume and every kRetryMs while any waits, until the server has it.
// The server stores a repeated score once, so sending again is always safe.
#include <functional>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Lifetime.h"
#include "core/Signal.h"
#include "core/Timer.h"
#include "storage/KeyValueStore.h"
#include "utilities/restlink.h"

namespace wickora {

class App;

class PendingScores {
public:
    static constexpr double kRetryMs = 30000;
    static constexpr const char* kStoreName = "pendingScores";

    explicit PendingScores(App& app);
    ~PendingScores();
    PendingScores(const PendingScores&) = delete;
    PendingScores& operator=(const PendingScores&) = delete;

    // Keeps the score, then sends setMyScore; `done` gets the reply as the caller would, unless
    // its owner (when given) has ended by then. The score is settled either way.
    void submit(const std::string& matchId, const std::string& matchScore, ParseCallback done = {},
                const tessel::Lifetime* owner = nullptr);
    // Sends every kept score of the signed-in player that is not in flight already.
    void resendAll();

    bool has(const std::string& matchId) const { return store_.has(matchId); }
    std::optional<std::string> scoreFor(const std::string& matchId) const;
    std::size_t size() const { return store_.all().size(); }

    // Told of a re-sent score that the server now has: the match id and the match it answered.
    // One listener at a time: the match screen shown, until its owner (when given) ends.
    using StoredListener = std::function<void(const std::string& matchId, const Json& match)>;
    void setOnStored(StoredListener listener, const tessel::Lifetime* owner = nullptr) {
        onStored_ = std::move(listener);
        onStoredOwner_ = tessel::OwnerRef(owner);
    }

private:
    void send(const std::string& matchId, const std::string& matchScore, ParseCallback done,
              const tessel::Lifetime* owner);
    void settle(const std::string& matchId, const Json& record, bool announce);
    void scheduleRetry();

    App& app_;
    tessel::KeyValueStore& store_;
    std::set<std::string> inFlight_;
    tessel::TimerHandle retry_;
    StoredListener onStored_;
    tessel::OwnerRef onStoredOwner_;
    tessel::Lifetime lifetime_;
};

}  // namespace wickora
