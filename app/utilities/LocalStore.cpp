/*
 * Provides the two stores behind PurchaseStore. PlatformStore passes calls to the device's
 * purchase service and translates its transactions and product lists into the app's own structs,
 * while LocalStore invents the answers from the ids last loaded. In both, the listener given to
 * init hears of purchases later, so init has to come before a purchase whose outcome matters.
 */
#include "utilities/LocalStore.h"

#include <algorithm>

namespace wickora {

namespace {

std::string stateName(tessel::StoreTransaction::State s) {
    using S = tessel::StoreTransaction::State;
    switch (s) {
        case S::Purchased: return "purchased";
        case S::Restored: return "restored";
        case S::Cancelled: return "cancelled";
        case S::Failed: return "failed";
        case S::Refunded: return "refunded";
    }
    // Reached only by a value outside the enumerators above; the switch has no default.
    return "unknown";
}

// Holds the service without owning it, and the pointer may be null. Queries then answer false and
// actions do nothing.
class PlatformStore final : public PurchaseStore {
public:
    explicit PlatformStore(tessel::PurchaseService* service) : service_(service) {}
    bool offersApple() const override { return service_ && service_->storeName() == "apple"; }
    bool offersGoogle() const override { return service_ && service_->storeName() == "google"; }
    void init(const std::string&, PurchaseListener listener) override {
        if (!service_) return;
        service_->init([listener = std::move(listener)](const tessel::StoreTransaction& t) {
            // The transaction itself travels along as the last field, because finishTransaction
            // needs it back. The numeric error type becomes text here.
            PurchaseTransaction p{stateName(t.state), t.productIdentifier, std::to_string(t.errorType), t.errorString, t};
            if (listener) listener(p);
        });
    }
    // The result is never nullopt here: a missing service gives false, whereas nullopt would be
    // taken as active.
    std::optional<bool> isActive() const override { return service_ && service_->isActive(); }
    bool canLoadProducts() const override { return service_ && service_->canLoadProducts(); }
    bool canMakePurchases() const override { return service_ && service_->canMakePurchases(); }
    void loadProducts(const std::vector<std::string>& ids, std::function<void(const ProductsReply&)> done) override {
        // Without a service done is not called; canLoadProducts() is false in that case.
        if (!service_) return;
        // The name is read now and copied into the callback, which therefore needs nothing from
        // this object when the products arrive.
        const std::string name = service_->storeName();
        service_->loadProducts(ids, [done = std::move(done), name](std::vector<tessel::StoreProduct> products,
                                                                   std::vector<std::string>) {
            ProductsReply reply{{}, name, std::nullopt};
            for (const auto& p : products) reply.products.push_back(p.productIdentifier);
            if (done) done(reply);
        });
    }
    void purchase(const std::vector<std::string>& ids) override {
        if (!service_) return;
        for (const auto& id : ids) service_->purchase(id);
    }
    void finishTransaction(const PurchaseTransaction& t) override {
        // A transaction without a platform part, such as one made by LocalStore, has nothing to
        // finish and is skipped.
        if (service_ && t.platform) service_->finishTransaction(*t.platform);
    }
    void restore() override {
        if (service_) service_->restore();
    }

private:
    tessel::PurchaseService* service_;
};

}  // namespace

std::unique_ptr<PurchaseStore> platformPurchaseStore(tessel::PurchaseService* service) {
    return std::make_unique<PlatformStore>(service);
}

void LocalStore::init(const std::string&, PurchaseListener listener) { listener_ = std::move(listener); }

void LocalStore::loadProducts(const std::vector<std::string>& ids, std::function<void(const ProductsReply&)> done) {
    // Each load replaces the earlier ids rather than adding to them, and does so even when no
    // callback is given.
    products_ = ids;
    if (!done) return;
    runtime_.defer([done = std::move(done), ids] { done(ProductsReply{ids, "LocalStore", std::nullopt}); }, &life_);
}

void LocalStore::purchase(const std::vector<std::string>& ids, const std::string& state) {
    PurchaseTransaction t;
    // Picks the first requested id that is loaded and ignores the rest, so a call yields a single
    // transaction. With a and b loaded, a request for x, b, a reports b.
    const auto loaded = std::find_if(ids.begin(), ids.end(), [this](const std::string& id) {
        return std::find(products_.begin(), products_.end(), id) != products_.end();
    });
    if (loaded != ids.end()) {
        t.state = state;
        t.productIdentifier = *loaded;
    } else {
        // The requested state is ignored when no id matches. The first requested id is reported,
        // or an empty one for an empty request, and the error tells an empty product list from an
        // unknown product.
        t.state = "failed";
        t.productIdentifier = ids.empty() ? std::string() : ids.front();
        t.errorType = products_.empty() ? kNotLoaded : kNotExist;
    }
    // The listener of the moment the purchase was asked for hears it, as with a real store.
    runtime_.defer([listener = listener_, t] {
        if (listener) listener(t);
    }, &life_);
}

}  // namespace wickora
