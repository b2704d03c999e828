#pragma once
// The games list: the signed-in player's running matches sorted into four lists (my turn, their
// turn, challenges received, challenges sent), the counts other screens read (the badge shows
// the received challenges), and list views that draw one of the lists as rows of NewRow and run
// a row's action when it is touched (continue, reopen, accept or reject).
//
// The lists live as long as the app; a view belongs to the screen that made it. `group` points
// at the view made last, so update() rebuilds the list on the screen shown now.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "display/Group.h"

namespace tessel {
class TableView;
}

namespace wickora {

class App;
using Json = nlohmann::json;

enum class GamesListType { myTurn, their, recieved, sent };

struct GamesListViewOptions {
    std::string id = "scrollView";
    GamesListType type = GamesListType::myTurn;
    std::optional<double> top;     // 320 when absent
    std::optional<double> height;  // the content height less 320 when absent
};

class GamesScrollView;

class GamesListView final : public tessel::Group {
public:
    static constexpr double kRowHeight = 50;
    static constexpr double kBottomMargin = 10;

    GamesListView(App& app, GamesScrollView& module, const GamesListViewOptions& options);
    // Draws the list of the view's type afresh: title bar and rows, or nothing when it is empty.
    void reload();

    GamesListType type() const { return type_; }
    const Json& list() const { return list_; }  // the matches shown
    tessel::TableView* table() const { return table_; }
    tessel::Group* titleBar() const { return titleBar_; }

private:
    App& app_;
    GamesScrollView& module_;
    GamesListType type_;
    double top_, height_;
    Json list_ = Json::array();
    tessel::TableView* table_ = nullptr;
    tessel::Group* titleBar_ = nullptr;
};

class GamesScrollView {
public:
    static constexpr double kDefaultTop = 320;
    static constexpr const char* kAcceptQuestion = "Do you want to accept challenge?";

    explicit GamesScrollView(App& app) : app_(app) {}

    // Sorts the server's match list into the four lists (replacing them) and counts it.
    void updateData(const Json& matches);
    // updateData, then the view made last is drawn again.
    void update(const Json& matches);
    // `new`: a view of one list, placed in parent; it becomes `group`.
    GamesListView& create(tessel::Group& parent, const GamesListViewOptions& options = {});

    int getNotificationCount() const { return static_cast<int>(lists_[index(GamesListType::recieved)].size()); }
    int getMatchsCount() const { return totalMatches_; }
    void reset();

    const Json& list(GamesListType type) const { return lists_[index(type)]; }
    static const char* title(GamesListType type);
    std::shared_ptr<GamesListView> group() const { return group_.lock(); }

    // What touching a row of this match does (by its row kind, the field `id`).
    void rowAction(const Json& match);

private:
    static std::size_t index(GamesListType type) { return static_cast<std::size_t>(type); }
    void playMatch(const std::string& matchId);
    void reopenMatch(const std::string& matchId);
    void answerChallenge(const std::string& matchId, int button);
    void gotoScene(const std::string& name, const Json& params, double fadeMs);

    App& app_;
    int totalMatches_ = 0;
    std::array<Json, 4> lists_{Json::array(), Json::array(), Json::array(), Json::array()};
    std::weak_ptr<GamesListView> group_;
};

// The match record of a reply's result: a list of exactly one match stands for that match.
Json singleMatch(Json result);

}  // namespace wickora
