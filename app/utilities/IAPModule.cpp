/*
 * Runs a purchase from choosing a store to finishing its transaction. start creates the attempt
 * and calls run, which registers a handler with the store, checks that it can sell, and then asks
 * for the product; the outcome comes back through onTransaction. The handler has to be registered
 * before the purchase is requested, or its transaction would have nowhere to go.
 */
#include "utilities/IAPModule.h"

#include <map>

#include "App.h"

namespace wickora {

std::optional<int> multiplierKindOf(const std::string& productId) {
    static const std::map<std::string, int> kinds = {
        {"2xmultiplier", 2}, {"3xmultiplier", 3}, {"4xmultiplier", 4}, {"5xmultiplier", 5}};
    auto it = kinds.find(productId);
    if (it == kinds.end()) return std::nullopt;
    return it->second;
}

std::shared_ptr<IAPModule> IAPModule::start(App& app, std::string productId, PurchaseCallback callback) {
    // run calls shared_from_this, which needs an owning shared_ptr to exist already, so it cannot
    // be called from the constructor.
    auto attempt = std::make_shared<IAPModule>(app, std::move(productId), std::move(callback));
    attempt->run();
    return attempt;
}

IAPModule::IAPModule(App& app, std::string productId, PurchaseCallback callback)
    : app_(app), productId_{std::move(productId)}, callback_(std::move(callback)) {
    if (app_.device.isSimulator) {
        // store_ never owns: it points at the app's shared local store here, or at the store held
        // by platformStore_ below.
        store_ = &app_.localStore;
    } else {
        platformStore_ = platformPurchaseStore(app_.engine.platform().purchases());
        store_ = platformStore_.get();
    }
}

void IAPModule::setIndicator(bool on) { app_.engine.platform().nativeUI().setActivityIndicator(on); }

void IAPModule::run() {
    setIndicator(true);
    // Capturing self rather than this keeps the attempt alive for as long as the handler is held.
    auto handler = [self = shared_from_this()](const PurchaseTransaction& t) { self->onTransaction(t); };
    if (store_->offersApple()) {
        store_->init("apple", handler);
    } else if (store_->offersGoogle()) {
        isGoogle_ = true;
        store_->init("google", handler);
    } else {
        setIndicator(false);
    }
    // The simulated store has no active flag: taken as active.
    const bool active = app_.device.isSimulator || store_->isActive().value_or(true);
    if (!active) return endWithAlert(kNotCompatible);
    // Google is exempt from this test.
    if (!isGoogle_ && !store_->canLoadProducts()) return endWithAlert(kCannotLoad);
    store_->loadProducts(productId_, [](const ProductsReply&) {});
    if (!store_->canMakePurchases()) return endWithAlert(kNotAvailable);
    store_->purchase(productId_);
}

void IAPModule::endWithAlert(const std::string& text) {
    setIndicator(false);
    app_.utility.showAlert("Wickora", text, {"OK"});
}

void IAPModule::onTransaction(const PurchaseTransaction& t) {
    setIndicator(false);
    if (t.state == "purchased") {
        // A store that repeats a transaction must not credit the attempt twice.
        if (!credited_ && callback_) {
            // Set before the callback runs, so a transaction that arrives during the callback is
            // not credited either.
            credited_ = true;
            callback_(PurchaseResult{"purchased", productId_});
        }
    } else if (t.state == "failed") {
        app_.utility.showAlert("Wickora", kFailedPrefix + t.errorType + " " + t.errorString, {"OK"});
    }
    // Finished in every case, so each purchase is consumed and can be bought again.
    store_->finishTransaction(t);
}

}  // namespace wickora
