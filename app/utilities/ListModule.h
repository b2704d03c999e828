#pragma once
// The rankings list: one board of the backend (countries or players) read ten records at a time
// in score order, each further page appended under the earlier ones behind a "Load More" row,
// and a row pinned to the bottom of the content with the player's own country or own total.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Lifetime.h"
#include "display/Group.h"
#include "display/Text.h"
#include "widget/TableView.h"

namespace wickora {

class App;
using Json = nlohmann::json;

struct ListModuleOptions {
    double w = 320;    // list width
    double top = 0;    // where the list begins
    double x = 0, y = 0, h = 0;  // accepted, not used
    bool textField = false;      // accepted, not used
};

class ListModule final : public tessel::Group {
public:
    static constexpr int kPageSize = 10;
    static constexpr double kRowHeight = 61;
    static constexpr double kStripHeight = 55;
    static constexpr const char* kCountryBoard = "CountryRank";
    static constexpr const char* kPlayerBoard = "users";
    static constexpr const char* kCompetitorsAlertStart = "Other ";
    static constexpr const char* kCompetitorsAlertEnd =
        " are not competing for now. When they do so competition will be more exciting.";

    // Loads the country board's first page at once.
    ListModule(App& app, ListModuleOptions options);

    // Loads the page that ends at pageEnd (10, 20, ...) of the board ("CountryRank" when
    // absent); with reset the list starts again empty. Without a page end nothing is asked.
    void getDataFromParse(std::optional<int> pageEnd, std::optional<std::string> board = {}, bool reset = false);

    const std::string& className() const { return className_; }
    int limitSize() const { return limitSize_; }
    bool isLoadedData() const { return isLoadedData_; }
    const std::vector<Json>& records() const { return records_; }
    tessel::TableView* listView() const { return list_.lock().get(); }
    // The pinned row's texts: score (empty until known) and rank (empty when there is none).
    std::string ownScoreText() const;
    std::string ownRankText() const;

private:
    void sendPage(int pageEnd, const std::string& board, bool appending);
    void onPage(const Json& record, const std::string& board, bool appending, int previousEnd);
    void showFreshList();
    void appendRows(std::size_t from);
    void addRow();
    void renderRow(const tessel::TableRowRenderEvent& e);
    void renderRecord(const tessel::TableRowRenderEvent& e, const Json& record);
    void renderLoadMore(const tessel::TableRowRenderEvent& e);
    void loadMore();
    void buildOwnRow(const std::string& board);
    void requestOwnScore(const std::string& board);
    void requestOwnRank(const std::string& board);
    void placeScore(tessel::Text& score, double midY);

    App& app_;
    ListModuleOptions options_;
    std::string className_ = kCountryBoard;
    int limitSize_ = kPageSize;
    bool isLoadedData_ = false;
    std::vector<Json> records_;  // in rank order; the "Load More" row follows them
    std::weak_ptr<tessel::TableView> list_;
    std::weak_ptr<tessel::Group> ownRow_;
    std::weak_ptr<tessel::Text> ownScore_, ownRank_;
    unsigned pageRequest_ = 0;  // only the latest page's reply is shown
    tessel::Lifetime life_;
};

}  // namespace wickora
