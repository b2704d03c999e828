#pragma once
// The one shared multiplier stock `stackModule`: the bought multipliers, strongest first. Entry 1
// counts down once a second on a repeating timer; the stock is copied to the device every 5
// ticks and to the player's backend record every 60, on expiry, purchase and sign-out. Remaining
// time only runs down while the app runs: no clock time is stored.
#include <functional>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Lifetime.h"
#include "core/Timer.h"

namespace wickora {

class App;

struct MultiplierEntry {
    int type = 2;                 // the factor, 2 to 5
    int createTimeInSec = 3600;  // seconds still to run
    bool operator==(const MultiplierEntry&) const = default;
};

inline constexpr int kMultiplierSeconds = 3600;  // one bought multiplier runs an hour

// The stock as the session store and the backend keep it: [{"type", "createTimeInSec"}, ...].
nlohmann::json multiplierEntriesToJson(const std::vector<MultiplierEntry>& entries);
// Entries that are not records with a whole type 2 to 5 and a positive time are left out: an
// entry with no time left would otherwise make a timer without end.
std::vector<MultiplierEntry> multiplierEntriesFromJson(const nlohmann::json& list);

// Told of every tick (with the timer's event) and, with nothing, when the stock becomes empty.
using StackListener = std::function<void(const std::optional<tessel::TimerEvent>&)>;

class StackModule {
public:
    explicit StackModule(App& app) : app_(app) {}
    StackModule(const StackModule&) = delete;
    StackModule& operator=(const StackModule&) = delete;

    // Starts from a saved list unless a countdown already runs (so a stale copy never wins).
    void startStackWithData(const std::optional<nlohmann::json>& list);
    void startStackWithData(std::vector<MultiplierEntry> entries);
    // A bought multiplier of kind `type`: 3600 s, placed by strength (see the .cpp).
    void updateMultilierData(int type = 2);
    // The listener hears nothing once its owner (when given) has ended.
    void attachListener(StackListener listener, const tessel::Lifetime* owner = nullptr) {
        Listener = std::move(listener);
        listenerOwner_ = tessel::OwnerRef(owner);
    }
    const std::vector<MultiplierEntry>& getAllMultilierValue() const { return totalMultiplierData; }
    // Sign-out: stops, saves both copies, then empties the stock.
    void stopStackAndUpdateParse();
    void saveMultilierData();
    void setMultilierDataOnParse();
    void removeTimers();
    void pauseTimers();
    void resumeTimers();

    std::vector<MultiplierEntry> totalMultiplierData;  // entry 1 is the running one
    double currentMultilier = 1;                       // the factor in force
    std::optional<int> currentMultilierSeconds;        // entry 1's seconds when its countdown began
    bool isRunning = false;
    bool isPause = false;
    StackListener Listener;

private:
    void startStackTimer();
    void onTick(const tessel::TimerEvent& event);
    void tellListener(const std::optional<tessel::TimerEvent>& event);

    App& app_;
    std::vector<tessel::TimerHandle> timerIds;
    tessel::OwnerRef listenerOwner_;
    tessel::Lifetime life_;  // ticks never reach a stock that is gone
};

}  // namespace wickora
