/*
 * Declares an abstract purchase service and the plain records it exchanges with its caller.
 * Product details come back through the callback given to loadProducts. By contrast, purchase and
 * restore return nothing and take no callback; transactions are reported to the listener handed to
 * init.
 */
#pragma once
// In-app purchases (Apple and Google stores). The platform answers null from purchases() when
// no store is available.
#include <functional>
#include <string>
#include <vector>

namespace tessel {

struct StoreProduct {
    std::string productIdentifier;
    std::string title;
    std::string description;
    std::string localizedPrice;
};

struct StoreTransaction {
    enum class State { Purchased, Restored, Cancelled, Failed, Refunded };
    // Starts as Failed, so a record whose state was not filled in does not read as a completed
    // purchase.
    State state = State::Failed;
    std::string productIdentifier;
    std::string identifier;  // the transaction's own id
    std::string receipt;
    int errorType = 0;
    std::string errorString;
};

using TransactionListener = std::function<void(const StoreTransaction&)>;

class PurchaseService {
public:
    virtual ~PurchaseService() = default;
    virtual std::string storeName() const = 0;  // "apple", "google", "simulator"
    virtual void init(TransactionListener listener) = 0;
    virtual bool isActive() const = 0;
    virtual bool canLoadProducts() const = 0;
    virtual bool canMakePurchases() const = 0;
    // The callback takes two lists, so one answer can carry both found products and rejected ids.
    virtual void loadProducts(const std::vector<std::string>& ids,
                              std::function<void(std::vector<StoreProduct> products,
                                                 std::vector<std::string> invalid)> done) = 0;
    virtual void purchase(const std::string& productId) = 0;
    virtual void finishTransaction(const StoreTransaction& t) = 0;
    virtual void restore() = 0;
};

}  // namespace tessel
