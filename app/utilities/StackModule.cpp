/*
 * Runs a queue of timed factors one at a time, each for as many one-second ticks as it has seconds
 * left. startStackTimer puts the front entry in force, onTick takes its seconds off and moves on
 * to the next, and updateMultilierData brings in a purchase, with a new timer only when the front
 * entry changes. Both saved copies are written from totalMultiplierData, so a change must be made
 * there before saving. Starting and stopping both drop the listener, so it has to be attached
 * after the start.
 */
#include "utilities/StackModule.h"

#include <algorithm>
#include <cmath>

#include "App.h"

namespace wickora {

namespace {

// Takes 3 and 3.0 but refuses 3.5, NaN and infinity; the 1e9 bound keeps the cast inside the range
// of int.
std::optional<int> wholeNumber(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    const double d = value.get<double>();
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e9) return std::nullopt;
    return static_cast<int>(d);
}

// Stable, so entries of equal type keep the order in which they were saved.
void sortStrongestFirst(std::vector<MultiplierEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const MultiplierEntry& a, const MultiplierEntry& b) { return a.type > b.type; });
}

}  // namespace

nlohmann::json multiplierEntriesToJson(const std::vector<MultiplierEntry>& entries) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& e : entries) list.push_back({{"type", e.type}, {"createTimeInSec", e.createTimeInSec}});
    return list;
}

std::vector<MultiplierEntry> multiplierEntriesFromJson(const nlohmann::json& list) {
    std::vector<MultiplierEntry> entries;
    if (!list.is_array()) return entries;
    for (const auto& item : list) {
        if (!item.is_object()) continue;
        // A missing key gives a null value, which wholeNumber refuses, so an incomplete record is
        // skipped and the rest of the list still loads.
        const auto type = wholeNumber(item.value("type", nlohmann::json()));
        const auto seconds = wholeNumber(item.value("createTimeInSec", nlohmann::json()));
        if (!type || !seconds || *type < 2 || *type > 5 || *seconds <= 0) continue;
        entries.push_back({*type, *seconds});
    }
    return entries;
}

void StackModule::startStackWithData(const std::optional<nlohmann::json>& list) {
    startStackWithData(multiplierEntriesFromJson(list.value_or(nlohmann::json::array())));
}

void StackModule::startStackWithData(std::vector<MultiplierEntry> entries) {
    if (isRunning) return;
    // This overload can be called with entries that did not pass through
    // multiplierEntriesFromJson, so the time is checked again here.
    std::erase_if(entries, [](const MultiplierEntry& e) { return e.createTimeInSec <= 0; });
    sortStrongestFirst(entries);
    totalMultiplierData = std::move(entries);
    currentMultilier = 1;
    currentMultilierSeconds.reset();
    removeTimers();
    attachListener({});
    startStackTimer();
}

void StackModule::startStackTimer() {
    if (!totalMultiplierData.empty()) {
        const auto& first = totalMultiplierData.front();
        currentMultilier = first.type;
        // Kept apart from the entry, whose own seconds fall with each tick: this fixed figure is
        // the number of ticks the timer is given and the count onTick waits for.
        currentMultilierSeconds = first.createTimeInSec;
        removeTimers();
        isPause = false;
        // Must come after removeTimers, which sets isRunning to false.
        isRunning = true;
        timerIds.push_back(app_.engine.runtime().every(
            1000, *currentMultilierSeconds, [this](const tessel::TimerEvent& e) { onTick(e); }, &life_));
        return;
    }
    isRunning = false;
    removeTimers();
    currentMultilier = 1;
    currentMultilierSeconds.reset();
    // Told last, so a listener that reads the stock here already finds factor 1 and no seconds.
    tellListener(std::nullopt);
}

void StackModule::tellListener(const std::optional<tessel::TimerEvent>& event) {
    // The listener may attach another listener or leave its screen: call a copy.
    if (auto listener = Listener; listener && listenerOwner_.alive()) listener(event);
}

void StackModule::onTick(const tessel::TimerEvent& event) {
    if (isPause || totalMultiplierData.empty()) return;
    totalMultiplierData.front().createTimeInSec -= 1;
    tellListener(event);
    // Tested after the listener has run: if it stopped the stock, the seconds are unset and
    // nothing is erased from the emptied list. An entry started with 1200 seconds ends at count
    // 1200.
    if (currentMultilierSeconds && event.count == *currentMultilierSeconds) {
        removeTimers();
        // The spent entry goes before the save, so neither copy keeps it, and before
        // startStackTimer, which takes whatever is then in front.
        totalMultiplierData.erase(totalMultiplierData.begin());
        setMultilierDataOnParse();
        startStackTimer();
    } else if (event.count % 60 == 0) {
        setMultilierDataOnParse();
    } else if (event.count % 5 == 0) {
        saveMultilierData();
    }
}

// A stronger kind runs at once and the displaced entry waits with the seconds it had left; an
// equal or weaker kind queues behind the running one, before the first weaker-or-equal waiting one.
void StackModule::updateMultilierData(int type) {
    pauseTimers();
    const MultiplierEntry entry{type, kMultiplierSeconds};
    // With type 3 running and 1200 s left, buying a 5 puts {5, 3600} in front; the 3 moves to
    // second place and later gets a timer of 1200 ticks.
    if (type > currentMultilier) {
        removeTimers();
        totalMultiplierData.insert(totalMultiplierData.begin(), entry);
        startStackTimer();
    } else {
        // The search skips the running entry. With 5, 3, 2 in stock, a new 3 goes in before the
        // waiting 3, giving 5, 3, 3, 2.
        auto place = std::find_if(totalMultiplierData.begin() + (totalMultiplierData.empty() ? 0 : 1),
                                  totalMultiplierData.end(),
                                  [type](const MultiplierEntry& e) { return e.type <= type; });
        totalMultiplierData.insert(place, entry);
        resumeTimers();
    }
    setMultilierDataOnParse();
}

void StackModule::stopStackAndUpdateParse() {
    isRunning = false;
    isPause = true;
    removeTimers();
    // Has to run before the list is cleared, or the empty list would be saved, and while the user
    // is still logged in, or the backend copy is left out.
    setMultilierDataOnParse();
    saveMultilierData();
    totalMultiplierData.clear();
    currentMultilier = 1;
    currentMultilierSeconds.reset();
    attachListener({});
}

void StackModule::saveMultilierData() {
    app_.parse.setUserMultiplier(multiplierEntriesToJson(totalMultiplierData));
}

void StackModule::setMultilierDataOnParse() {
    saveMultilierData();
    // Without a session token the client refuses the update; the device copy carries the stock.
    if (!app_.parse.isUserLogin()) return;
    const nlohmann::json body = {{"multiplier", multiplierEntriesToJson(totalMultiplierData)}};
    tessel::Engine& engine = app_.engine;
    // The reply handler captures the engine and not this, so a late reply does not touch the
    // stock.
    app_.parse.updateUser(*app_.parse.getUserId(), body, [&engine](const nlohmann::json& record) {
        if (isSuccess(record)) {
            engine.log("multiplier stock saved on the backend");
        } else {
            const auto& error = record["error"];
            engine.log("multiplier stock not saved on the backend: " + (error.is_string() ? error.get<std::string>() : error.dump()));
        }
    });
}

void StackModule::removeTimers() {
    for (auto& t : timerIds) t.cancel();
    timerIds.clear();
    isRunning = false;
}

void StackModule::pauseTimers() {
    for (auto& t : timerIds) t.pause();
}

void StackModule::resumeTimers() {
    for (auto& t : timerIds) t.resume();
}

}  // namespace wickora
