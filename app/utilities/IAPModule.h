#pragma once
// One purchase attempt per tap: chooses the store (the simulated LocalStore on a development
// simulator, else the platform's Apple or Google store), loads the one product, buys it and
// handles its transaction. The system activity indicator shows while the attempt runs.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "utilities/LocalStore.h"

namespace wickora {

class App;

struct PurchaseResult {
    std::string state = "purchased";
    std::vector<std::string> id;  // the requested product id, as a one-element list
};
using PurchaseCallback = std::function<void(const PurchaseResult&)>;

// "2xmultiplier" .. "5xmultiplier" give 2 .. 5; other ids give nothing.
std::optional<int> multiplierKindOf(const std::string& productId);

class IAPModule : public std::enable_shared_from_this<IAPModule> {
public:
    static constexpr const char* kNotCompatible = "It seams your device is not compatible for in-app purchases.";
    static constexpr const char* kCannotLoad = "store can't load products. Please try again";
    static constexpr const char* kNotAvailable = "Store purchases are not available, please try later";
    static constexpr const char* kFailedPrefix = "Transaction failed, type: ";

    // Starts the attempt at once. The store keeps the attempt alive through its transaction
    // handler until another attempt replaces it; a purchase is credited at most once.
    static std::shared_ptr<IAPModule> start(App& app, std::string productId, PurchaseCallback callback);

    IAPModule(App& app, std::string productId, PurchaseCallback callback);
    bool isGoogle() const { return isGoogle_; }

private:
    void run();
    void onTransaction(const PurchaseTransaction& transaction);
    void endWithAlert(const std::string& text);
    void setIndicator(bool on);

    App& app_;
    std::vector<std::string> productId_;
    PurchaseCallback callback_;
    bool isGoogle_ = false;
    bool credited_ = false;
    std::unique_ptr<PurchaseStore> platformStore_;  // on a device
    PurchaseStore* store_ = nullptr;
};

}  // namespace wickora
