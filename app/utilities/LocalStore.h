#pragma once
// The store the app buys from, as IAPModule sees it: the platform's in-app purchase service on a
// device, the simulated LocalStore on a development simulator. Both offer the same operations.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Runtime.h"
#include "services/Store.h"

namespace wickora {

struct PurchaseTransaction {
    std::string state;  // "purchased", "restored", "refunded", "cancelled", "failed", ...
    std::string productIdentifier;
    std::string errorType;
    std::string errorString;
    // What the platform's store needs to finish it; absent for the simulated store.
    std::optional<tessel::StoreTransaction> platform;
};

using PurchaseListener = std::function<void(const PurchaseTransaction&)>;

struct ProductsReply {
    std::vector<std::string> products;
    std::string storeName;
    std::optional<std::string> error;
};

class PurchaseStore {
public:
    virtual ~PurchaseStore() = default;
    virtual bool offersApple() const = 0;
    virtual bool offersGoogle() const = 0;
    virtual void init(const std::string& storeName, PurchaseListener listener) = 0;
    // nullopt: the store has no such flag (the simulated one), taken as active.
    virtual std::optional<bool> isActive() const = 0;
    virtual bool canLoadProducts() const = 0;
    virtual bool canMakePurchases() const = 0;
    virtual void loadProducts(const std::vector<std::string>& ids, std::function<void(const ProductsReply&)> done) = 0;
    virtual void purchase(const std::vector<std::string>& ids) = 0;
    virtual void finishTransaction(const PurchaseTransaction& transaction) = 0;
    virtual void restore() = 0;
};

// The platform's in-app purchase service; null service: no store on this device.
std::unique_ptr<PurchaseStore> platformPurchaseStore(tessel::PurchaseService* service);

// A simulated store: a purchase of a loaded product succeeds at once (or ends in the state the
// request names). Answers come on the next step, as a real store's would.
class LocalStore final : public PurchaseStore {
public:
    static constexpr const char* kNotExist = "product that you want to purchased is not exist.";
    static constexpr const char* kNotLoaded = "products are not loaded.";

    explicit LocalStore(tessel::Runtime& runtime) : runtime_(runtime) {}
    bool offersApple() const override { return true; }
    bool offersGoogle() const override { return false; }
    void init(const std::string& storeName, PurchaseListener listener) override;
    std::optional<bool> isActive() const override { return std::nullopt; }
    bool canLoadProducts() const override { return true; }
    bool canMakePurchases() const override { return true; }
    void loadProducts(const std::vector<std::string>& ids, std::function<void(const ProductsReply&)> done) override;
    void purchase(const std::vector<std::string>& ids) override { purchase(ids, "purchased"); }
    void purchase(const std::vector<std::string>& ids, const std::string& state);
    void finishTransaction(const PurchaseTransaction&) override {}
    void restore() override {}

    const std::vector<std::string>& loadedProducts() const { return products_; }

private:
    tessel::Runtime& runtime_;
    std::vector<std::string> products_;
    PurchaseListener listener_;
    tessel::Lifetime life_;
};

}  // namespace wickora
