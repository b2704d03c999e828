#pragma once
// The base of every test against the local backend world: the world's settings, a skip when the
// world is not running (scripts/test always starts it), a tag that keeps this run's accounts
// apart from earlier runs', and data folders that are removed after the test.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "live_app.h"
#include "net/Http.h"

namespace wickora::test {

// True when the world's backend answers its health check (a few seconds of real time at most).
inline bool worldAnswers(const Settings& settings) {
    auto transport = tessel::makeCurlTransport();
    tessel::HttpRequest health;
    health.url = settings.backendEndpoint + "health";
    health.timeoutMs = 5000;
    transport->start(1, health, tessel::Directories{});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<tessel::HttpEvent> events;
    while (std::chrono::steady_clock::now() < deadline) {
        transport->poll(events);
        for (const auto& e : events)
            if (e.phase == tessel::HttpEvent::Phase::Ended) return !e.isError && e.status == 200;
        events.clear();
        transport->wait(50);
    }
    return false;
}

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        auto s = worldSettings(why);
        if (!s) GTEST_SKIP() << "no settings file: " << why;
        settings = *s;
        if (!worldAnswers(settings)) GTEST_SKIP() << "the backend world is not running (scripts/backend up)";
        suffix = std::to_string(std::mt19937_64(std::random_device{}())() % 1000000000ULL);
    }
    // After the derived fixture's players are gone, so no app still writes into its folder.
    ~WorldTest() override {
        std::error_code ec;
        for (const auto& d : dataDirs_) std::filesystem::remove_all(d, ec);
    }

    // A fresh data folder for one device, removed after the test.
    std::filesystem::path newDataDir(const std::string& prefix = "wickora-world") {
        dataDirs_.push_back(tessel::headless::makeTemporaryDirectory(prefix));
        return dataDirs_.back();
    }

    Settings settings;
    std::string suffix;  // this run's tag for user names and push tokens

private:
    std::vector<std::filesystem::path> dataDirs_;
};

}  // namespace wickora::test
