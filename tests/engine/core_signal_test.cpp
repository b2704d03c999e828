/*
 * Checks that a listener connected with a Lifetime falls silent once that Lifetime is destroyed or
 * reset, while one connected without it keeps hearing. The first test runs a table of owner fates
 * against a Signal, and the second checks ConsumableSignal, where a listener's return value
 * decides whether the next one runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Signal.h"

using namespace tessel;

namespace {

enum class OwnerFate { Lives, DestroyedBeforeEmit, ResetBeforeEmit, EndedByEarlierListener };

TEST(Signals, AListenerBoundToAnOwnerHearsNothingOnceTheOwnerHasEnded) {
    struct Case {
        const char* name;
        bool bound;
        OwnerFate fate;
        int expectedCalls;  // over two emits
    };
    const Case cases[] = {
        {"unbound, owner gone", false, OwnerFate::DestroyedBeforeEmit, 2},
        {"bound, owner lives", true, OwnerFate::Lives, 2},
        {"bound, owner destroyed", true, OwnerFate::DestroyedBeforeEmit, 0},
        {"bound, owner reset", true, OwnerFate::ResetBeforeEmit, 0},
        {"bound, owner ended within the same emit", true, OwnerFate::EndedByEarlierListener, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Signal<int> signal;
        auto owner = std::make_unique<Lifetime>();
        int calls = 0;
        // Connected first, so it runs before the counting listener. In the last case the owner
        // then dies halfway through emit(1), and the count must stay 0 even for that emit.
        signal.connect([&](int) {
            if (c.fate == OwnerFate::EndedByEarlierListener) owner.reset();
        });
        signal.connect([&](int) { ++calls; }, c.bound ? owner.get() : nullptr);
        if (c.fate == OwnerFate::DestroyedBeforeEmit) owner.reset();
        // Ends the Lifetime while the object itself stays allocated, unlike the line above, which
        // destroys it.
        if (c.fate == OwnerFate::ResetBeforeEmit) owner->reset();
        signal.emit(1);
        signal.emit(2);
        EXPECT_EQ(calls, c.expectedCalls);
    }
}

TEST(Signals, AConsumingListenerWhoseOwnerEndedNeitherRunsNorConsumes) {
    ConsumableSignal<const std::string&> signal;
    std::vector<std::string> heard;
    auto owner = std::make_unique<Lifetime>();
    signal.connect(
        [&](const std::string& e) {
            heard.push_back("owned " + e);
            return true;
        },
        owner.get());
    signal.connect([&](const std::string& e) {
        heard.push_back("next " + e);
        return false;
    });
    EXPECT_TRUE(signal.emit("a"));
    owner.reset();
    // The ended listener would have returned true, so false shows it was skipped.
    EXPECT_FALSE(signal.emit("b"));
    EXPECT_EQ(heard, (std::vector<std::string>{"owned a", "next b"}));

    ConsumableSignal<int> onlyOwned;
    auto other = std::make_unique<Lifetime>();
    onlyOwned.connect([](int) { return true; }, other.get());
    EXPECT_FALSE(onlyOwned.empty());
    // An ended owner's listener no longer counts, even before another emit.
    other.reset();
    EXPECT_TRUE(onlyOwned.empty());
}

}  // namespace
