#pragma once
// The match history screen: the running matches waiting for the opponent (the games list's
// "their" section) above the player's finished matches and the challenges they started, each with
// both players, the outcome and how long ago the match last changed.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scene/SceneManager.h"
#include "widget/TableView.h"

namespace wickora {

class App;
class InformationText;
class Spinner;
using Json = nlohmann::json;

// "Just now" under a minute (and for a moment in the future), else "N minute(s)/hour(s)/day(s) ago".
std::string timeSince(double seconds);

enum class HistoryKind { History, Challenge };
struct HistoryRow {
    HistoryKind kind;
    Json match;
};
// The matches of a getMyMatches result that the history lists, in the order they came: finished
// ones, and running ones that have both players and were started by the player (`me`).
std::vector<HistoryRow> historyRows(const Json& matches, const std::string& me);
// "You challenged", or the finished match's "You win!", "You lose!" or "Quiz tie!".
std::string historyOutcome(const HistoryRow& row, const std::string& ownKey, const std::string& opponentKey);

class UserStatusScene final : public tessel::Scene {
public:
    static constexpr double kTheirTop = 36;
    static constexpr double kTitleHeight = 20;
    static constexpr double kRowHeight = 61;
    static constexpr const char* kNoHistory = "You have no match history.";
    static constexpr const char* kUnableToLoad = "Unable to load user stats.\nPlease check your internet connectivity.";

    explicit UserStatusScene(App& app) : app_(app) {}
    void create(const tessel::SceneEvent& event) override;

    const std::vector<HistoryRow>& rows() const { return rows_; }
    tessel::TableView* list() const { return list_; }

private:
    std::size_t buildOpponentsTurn();  // the number of matches it shows
    void onMatches(const Json& record);
    void buildList();
    void renderRow(const tessel::TableRowRenderEvent& e);

    App& app_;
    double titleCentre_ = 0;
    InformationText* unableText_ = nullptr;
    std::weak_ptr<Spinner> spinner_;
    std::vector<HistoryRow> rows_;
    tessel::TableView* list_ = nullptr;
};

}  // namespace wickora
