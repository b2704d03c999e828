#pragma once
// One app instance for tests: an Engine on the headless platform, a virtual clock (its own or a
// shared one), a scripted fake transport and a driver, in a fresh data directory that is
// removed again at the end.
//
//   tessel::headless::HeadlessHarness h({.resourceDir = WICKORA_SOURCE_DIR});
//   h.transport().on("GET", "/1/classes", ...);
//   EXPECT_TRUE(h.driver().run("tap \"Play\""));
#include <filesystem>
#include <memory>
#include <vector>

#include "Engine.h"
#include "support/FakeTransport.h"
#include "automation/Driver.h"
#include "platform/headless/HeadlessPlatform.h"

namespace tessel::headless {

struct HarnessOptions {
    std::filesystem::path resourceDir{};  // the folder holding assets/
    std::filesystem::path dataDir{};      // empty: a fresh temporary folder, removed afterwards
    DeviceFacts device{};
    double contentWidth = 320;
    HeadlessOptions headless{};
    // Real HTTP instead of the scripted transport (integration tests against a running server);
    // transport() is then not available.
    bool liveNetwork = false;
};

class HeadlessHarness {
public:
    // sharedClock: several harnesses on one clock (two players); advance them with advanceTogether.
    explicit HeadlessHarness(HarnessOptions options = {}, VirtualClock* sharedClock = nullptr);
    ~HeadlessHarness();
    HeadlessHarness(const HeadlessHarness&) = delete;
    HeadlessHarness& operator=(const HeadlessHarness&) = delete;

    VirtualClock& clock() { return *clock_; }
    Engine& engine() { return *engine_; }
    HeadlessPlatform& platform() { return *platform_; }
    FakeTransport& transport();
    Driver& driver() { return *driver_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    // Moves this engine's time on (frame by frame; replies take no virtual time).
    void advance(double ms);
    // Moves a shared clock on frame by frame, stepping every engine on it at each frame.
    static void advanceTogether(const std::vector<HeadlessHarness*>& harnesses, double ms);

private:
    std::unique_ptr<VirtualClock> ownClock_;
    VirtualClock* clock_;
    std::filesystem::path dataDir_;
    bool removeDataDir_ = false;
    FakeTransport* transport_ = nullptr;
    std::unique_ptr<Engine> engine_;
    HeadlessPlatform* platform_ = nullptr;
    std::unique_ptr<Driver> driver_;
};

using tessel::makeTemporaryDirectory;

}  // namespace tessel::headless
