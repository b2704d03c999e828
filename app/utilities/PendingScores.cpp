/*
 * Writes a score to the device store, sends it, and erases it once the reply is a success or code
 * 141. submit and resendAll both go through send, and a reply to send goes through settle, which
 * either clears the entry or starts the retry timer that leads back to resendAll. inFlight_ keeps
 * resendAll from sending a match whose request is still out. The requests, the resume listener and
 * the timer are tied to lifetime_.
 */
#include "utilities/PendingScores.h"

#include "App.h"
#include "utilities/cloudFunctions.h"

namespace wickora {

namespace {

constexpr int kRefusedCode = 141;  // the rules answered for good: the match is gone, not the player's, ...

// Other failures, including a code that is missing or not an integer, count as unanswered, so the
// score stays kept and is tried again.
bool answeredForGood(const Json& record) {
    if (isSuccess(record)) return true;
    return record.contains("code") && record["code"].is_number_integer() && record["code"].get<int>() == kRefusedCode;
}

}  // namespace

PendingScores::PendingScores(App& app) : app_(app), store_(app.engine.store(kStoreName)) {
    app_.engine.events().system.connect(
        [this](const tessel::SystemEvent& e) {
            if (e.type == tessel::SystemEvent::Type::ApplicationResume) resendAll();
        },
        &lifetime_);
    resendAll();
}

PendingScores::~PendingScores() {
    retry_.cancel();
}

std::optional<std::string> PendingScores::scoreFor(const std::string& matchId) const {
    const Json entry = store_.get(matchId);
    if (!entry.is_object() || !entry.contains("matchScore") || !entry["matchScore"].is_string()) return std::nullopt;
    return entry["matchScore"].get<std::string>();
}

void PendingScores::submit(const std::string& matchId, const std::string& matchScore, ParseCallback done,
                           const tessel::Lifetime* owner) {
    const auto userId = app_.parse.getUserId();
    // The entry records the user id so that resendAll can tell whose score it is when several
    // players use the device. A failed write is only logged, and the score is still sent.
    if (!store_.set(matchId, Json{{"matchScore", matchScore}, {"userId", userId.value_or("")}})) {
        app_.engine.log("could not keep the score of match " + matchId + " on the device");
    }
    send(matchId, matchScore, std::move(done), owner);
}

void PendingScores::resendAll() {
    const auto userId = app_.parse.getUserId();
    if (!userId || app_.parse.isGuestUser()) return;  // kept for their player's next sign-in
    const Json kept = store_.all();  // a copy: replies change the store
    for (const auto& [matchId, entry] : kept.items()) {
        if (inFlight_.contains(matchId) || !entry.is_object() || entry.value("userId", "") != *userId) continue;
        const auto score = scoreFor(matchId);
        if (!score) {
            store_.erase(matchId);  // not a score this module wrote
            continue;
        }
        send(matchId, *score, {}, nullptr);
    }
}

void PendingScores::send(const std::string& matchId, const std::string& matchScore, ParseCallback done,
                         const tessel::Lifetime* owner) {
    inFlight_.insert(matchId);
    cloud::setMyScore(
        app_.parse, matchId, matchScore,
        [this, matchId, done = std::move(done), doneOwner = tessel::OwnerRef(owner)](const Json& record) {
            inFlight_.erase(matchId);
            // A caller hears its own reply; a re-sent score is announced.
            settle(matchId, record, !done);
            if (done && doneOwner.alive()) done(record);
        },
        &lifetime_);
}

void PendingScores::settle(const std::string& matchId, const Json& record, bool announce) {
    if (!answeredForGood(record)) {
        scheduleRetry();
        return;
    }
    // Read before the erase: when two replies come for one match, the second finds the entry gone
    // and is not announced again.
    const bool wasKept = store_.has(matchId);
    store_.erase(matchId);
    if (announce && wasKept && isSuccess(record) && onStored_ && onStoredOwner_.alive()) {
        onStored_(matchId, cloud::resultOf(record));
    }
}

void PendingScores::scheduleRetry() {
    // One timer serves all waiting scores: if three sends fail, the first starts it and the other
    // two return here.
    if (retry_.isActive()) return;
    retry_ = app_.engine.runtime().after(
        kRetryMs, [this](const tessel::TimerEvent&) { resendAll(); }, &lifetime_);
}

}  // namespace wickora
