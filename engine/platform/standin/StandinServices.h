#pragma once
// Stand-ins for the services a desktop has no real counterpart of: Facebook log-in through the
// backend world's stand-in, and a simulated store. Headless and GTK runs share them; where a
// phone would ask its user (which test person, buy or not), they ask through AskUser — the GTK
// platform shows a dialog — and without one they take what a script set.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Lifetime.h"
#include "core/Runtime.h"
#include "net/Http.h"
#include "services/Services.h"
#include "services/Store.h"

namespace tessel::standin {

// Shows title, message and buttons; answer gets the 1-based button pressed, 0 when closed,
// unless its owner has ended by then.
using AskUser = std::function<void(const std::string& title, const std::string& message,
                                   const std::vector<std::string>& buttons, std::function<void(int)> answer,
                                   const Lifetime* owner)>;

struct RecordedPurchase {
    std::string productId;
    StoreTransaction::State state = StoreTransaction::State::Purchased;
    bool finished = false;
};

// Log-in answers a configured token, or logs a test person in at the stand-in (the configured
// one, else the one the user picks), or is cancelled. Graph requests go to the stand-in with the
// session's token in a header.
class StandInFacebook final : public FacebookService {
public:
    StandInFacebook(Runtime& runtime, Network& network, std::string baseUrl, AskUser ask = {},
                    std::vector<std::string> persons = {});
    void login(const std::string& appId, const std::vector<std::string>& permissions,
               std::function<void(const FacebookSession&)> done) override;
    void logout() override { token_.clear(); }
    void request(const std::string& path, const std::map<std::string, std::string>& params,
                 std::function<void(const nlohmann::json& result, const std::string& error)> done) override;
    // What the next log-ins answer without asking: a fixed token, else a test person.
    void configure(std::string token, std::string testPerson) {
        fixedToken_ = std::move(token);
        testPerson_ = std::move(testPerson);
    }
    const std::vector<std::string>& requests() const { return requests_; }

private:
    void fetchToken(const std::string& appId, const std::vector<std::string>& permissions,
                    const std::string& person, std::function<void(const FacebookSession&)> done);
    void answerLater(FacebookSession s, std::function<void(const FacebookSession&)> done);
    Runtime& runtime_;
    Network& network_;
    std::string baseUrl_;
    AskUser ask_;
    std::vector<std::string> persons_;
    std::string fixedToken_, testPerson_;
    std::string token_;  // the session's token after a log-in, held in memory only
    std::vector<std::string> requests_;
    Lifetime life_;
};

// Every product exists. A purchase ends as a script set (once), else as the user answers the
// confirmation, else it is purchased.
class SimulatedStore final : public PurchaseService {
public:
    SimulatedStore(Runtime& runtime, std::string name, AskUser ask = {})
        : runtime_(runtime), name_(std::move(name)), ask_(std::move(ask)) {}
    std::string storeName() const override { return name_; }
    void init(TransactionListener listener) override { listener_ = std::move(listener); }
    bool isActive() const override { return true; }
    bool canLoadProducts() const override { return true; }
    bool canMakePurchases() const override { return true; }
    void loadProducts(const std::vector<std::string>& ids,
                      std::function<void(std::vector<StoreProduct>, std::vector<std::string>)> done) override;
    void purchase(const std::string& productId) override;
    void finishTransaction(const StoreTransaction& t) override;
    void restore() override {}
    void setNextState(StoreTransaction::State s) { next_ = s; }
    const std::vector<RecordedPurchase>& purchases() const { return purchases_; }

private:
    // Records the purchase and makes its transaction.
    StoreTransaction record(const std::string& productId, StoreTransaction::State state);
    Runtime& runtime_;
    std::string name_;
    AskUser ask_;
    TransactionListener listener_;
    std::optional<StoreTransaction::State> next_;
    std::vector<RecordedPurchase> purchases_;
    Lifetime life_;
};

}  // namespace tessel::standin
