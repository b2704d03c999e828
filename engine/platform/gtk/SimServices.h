#pragma once
// The simulator's smaller services: analytics into a log file, the connectivity probe against
// the backend, Facebook log-in through the backend world's stand-in, and a simulated store.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Engine.h"
#include "platform/gtk/Dialogs.h"

namespace tessel::gtk {

// Appends one line per event: UTC time, name, parameters as JSON. The key is never written.
class FileAnalytics final : public Analytics {
public:
    explicit FileAnalytics(std::filesystem::path file) : file_(std::move(file)) {}
    void init(const std::string& key) override;
    void logEvent(const std::string& name, const std::map<std::string, std::string>& params) override;
    const std::vector<std::string>& lines() const { return lines_; }

private:
    void append(const std::string& line);
    std::filesystem::path file_;
    bool started_ = false;
    std::vector<std::string> lines_;
};

// Reachable when the probe address gives any HTTP answer.
class ProbeConnectivity final : public Connectivity {
public:
    ProbeConnectivity(Engine& engine, std::string url) : engine_(engine), url_(std::move(url)) {}
    void test(std::function<void(bool reachable)> done) override;

private:
    Engine& engine_;
    std::string url_;
    Lifetime life_;
};

// Log-in: a dialog to choose one of the stand-in's test persons, whose token the stand-in
// issues; Graph requests go to the stand-in with that token.
class StandInFacebook final : public FacebookService {
public:
    StandInFacebook(Engine& engine, DialogHost& dialogs, std::string baseUrl, std::vector<std::string> persons);
    void login(const std::string& appId, const std::vector<std::string>& permissions,
               std::function<void(const FacebookSession&)> done) override;
    void logout() override { token_.clear(); }
    void request(const std::string& path, const std::map<std::string, std::string>& params,
                 std::function<void(const nlohmann::json& result, const std::string& error)> done) override;

private:
    void fetchToken(const std::string& appId, const std::vector<std::string>& permissions,
                    const std::string& person, std::function<void(const FacebookSession&)> done);
    Engine& engine_;
    DialogHost& dialogs_;
    std::string baseUrl_;
    std::vector<std::string> persons_;
    std::string token_;  // held in memory only
    Lifetime life_;
};

// A store whose purchases the simulator's user confirms in a dialog.
class SimulatedStore final : public PurchaseService {
public:
    SimulatedStore(Runtime& runtime, DialogHost& dialogs, std::string name)
        : runtime_(runtime), dialogs_(dialogs), name_(std::move(name)) {}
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

private:
    Runtime& runtime_;
    DialogHost& dialogs_;
    std::string name_;
    TransactionListener listener_;
    int lastTransaction_ = 0;
    std::vector<std::string> unfinished_;
    Lifetime life_;
};

}  // namespace tessel::gtk
