/*
 * Puts one engine together with its clock, transport, platform and driver for a test, and moves
 * its time on. The constructor fills an EngineConfig and hands it to the engine, then looks up the
 * platform inside that engine and gives the driver a callback into advance(), so waits in a driver
 * script move the same virtual clock. With a shared clock, advanceTogether() takes over that job
 * for several engines at once.
 */
#include "support/HeadlessHarness.h"

#include <chrono>
#include <stdexcept>

#include "platform/headless/HeadlessCommands.h"

namespace tessel::headless {

HeadlessHarness::HeadlessHarness(HarnessOptions options, VirtualClock* sharedClock) {
    if (!sharedClock) ownClock_ = std::make_unique<VirtualClock>();
    clock_ = sharedClock ? sharedClock : ownClock_.get();
    dataDir_ = options.dataDir;
    if (dataDir_.empty()) {
        dataDir_ = makeTemporaryDirectory("tessel-test");
        removeDataDir_ = true;
    }
    EngineConfig config;
    if (!options.liveNetwork) {  // else the engine's own libcurl transport
        auto fake = std::make_unique<FakeTransport>();
        // The raw pointer is taken before the move: the config carries ownership away, and
        // transport_ stays null with liveNetwork, which transport() checks for.
        transport_ = fake.get();
        config.transport = std::move(fake);
    }
    config.device = options.device;
    config.contentWidth = options.contentWidth;
    config.resourceDir = options.resourceDir;
    config.dataDir = dataDir_;
    engine_ = std::make_unique<Engine>(*clock_, std::move(config), HeadlessPlatform::factory(options.headless));
    platform_ = HeadlessPlatform::of(*engine_);
    driver_ = std::make_unique<Driver>(*engine_, platform_->automation(), [this](double ms) { advance(ms); });
    addHeadlessCommands(*driver_, *platform_);
}

HeadlessHarness::~HeadlessHarness() {
    // The driver refers to the engine, so it goes first, and the engine goes before its data
    // directory is deleted. The error_code overload keeps a failed delete from throwing out of the
    // destructor.
    driver_.reset();
    engine_.reset();
    if (removeDataDir_) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
}

FakeTransport& HeadlessHarness::transport() {
    if (!transport_) throw std::logic_error("this harness talks to the real network: it has no scripted transport");
    return *transport_;
}

void HeadlessHarness::advance(double ms) { engine_->runtime().advance(ms); }

void HeadlessHarness::advanceTogether(const std::vector<HeadlessHarness*>& harnesses, double ms) {
    if (harnesses.empty()) return;
    VirtualClock& clock = harnesses.front()->clock();
    const double end = clock.nowMs() + ms;
    const auto realCap = std::chrono::milliseconds(15000);
    // Engines are stepped before the end test, so they also run at the final time, and once even
    // when ms is 0. If a frame were 16 ms, an advance of 40 from 0 would step at 0, 16, 32 and 40.
    while (true) {
        for (auto* h : harnesses) {
            // Replies take no virtual time: wait (in real time, capped) for requests in flight.
            auto start = std::chrono::steady_clock::now();
            while (h->engine().runtime().step() && std::chrono::steady_clock::now() - start < realCap)
                h->engine().network().waitForActivity(5);
        }
        if (clock.nowMs() >= end) break;
        clock.advanceTo(std::min(end, clock.nowMs() + Runtime::kFrameMs));
    }
}

}  // namespace tessel::headless
