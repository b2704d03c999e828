#pragma once
// The simulator's smaller services: analytics into a log file and the connectivity probe against
// the backend (Facebook and the store are the shared stand-ins of platform/standin).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Engine.h"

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

private:
    void probe(std::function<void(bool reachable)> done) override;

    Engine& engine_;
    std::string url_;
    Lifetime life_;
};

}  // namespace tessel::gtk
