/*
 * Loads a ranking of countries or players page by page and shows it as a table ending in a "Load
 * More" row, with the player's own row at the bottom. A load passes from getDataFromParse through
 * the connectivity test to sendPage, and its reply through onPage to showFreshList or appendRows.
 * limitSize_ is the end of the page last asked for, and isLoadedData_ tells a further page from a
 * fresh load. Rows are drawn from records_ by index, so records_ must be up to date before rows
 * are inserted.
 */
#include "utilities/ListModule.h"

#include "App.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "utilities/BusyReply.h"
#include "utilities/CircledAvatar.h"
#include "utilities/TransparentButton.h"
#include "utilities/cloudFunctions.h"
#include "utilities/records.h"

namespace wickora {

namespace {

constexpr double kFlagSide = 38;
constexpr double kAvatarScale = 0.45;
constexpr double kRankLeft = 15;
constexpr std::size_t kRowNameLength = 15;
constexpr std::size_t kOwnNameLength = 20;

std::string flagFile(const std::string& country) { return "assets/images/countryList/flags/" + country + ".png"; }

// An absent or empty countryName becomes "None", which also goes into the flag path: such a record
// asks for flags/None.png.
std::string boardCountry(const Json& record) {
    auto name = records::textField(record, "countryName");
    return name && !name->empty() ? *name : "None";
}

std::string scoreText(const Json& record) {
    return convertNumber(records::numberField(record, "cumulativeScore").value_or(0));
}

tessel::Text& whiteText(App& app, tessel::Group& parent, const std::string& text, double size) {
    auto& t = parent.add<tessel::Text>(app.engine.textMeasurer(), text, tessel::TextStyle{.font = app.FONT1, .fontSize = size});
    t.setColor(tessel::Color::white());
    return t;
}

TransparentButton& strip(App& app, tessel::Group& parent) {
    auto& s = parent.add<TransparentButton>(app, TransparentButtonOptions{.height = ListModule::kStripHeight});
    s.setBackgroundColor(tessel::Color::black(0.1));
    return s;
}

// A player's picture as a circle in a ring, 53.1 across.
CircledAvatar& playerPicture(App& app, tessel::Group& parent, std::optional<std::string> url, std::optional<int> tag,
                             std::string name) {
    return parent.add<CircledAvatar>(
        app, AvatarLabel{},
        AvatarPhoto{.photo = PhotoRequest{.fileURL = std::move(url), .photoTag = tag, .photoName = std::move(name),
                                          .size = CircledAvatar::kSide},
                    .scale = kAvatarScale});
}

}  // namespace

// The first page ends at kPageSize, so it skips nothing. The table is created only when a reply
// with records arrives.
ListModule::ListModule(App& app, ListModuleOptions options) : app_(app), options_(options) {
    getDataFromParse(kPageSize);
}

// Without reset the records held so far stay, and after a "Load More" isLoadedData_ is still true.
// A caller that switches boards therefore has to pass reset, or the new board's records are added
// behind the old ones. An absent board means the country board.
void ListModule::getDataFromParse(std::optional<int> pageEnd, std::optional<std::string> board, bool reset) {
    if (reset) {
        // The rows go before records_ is cleared: renderRow compares a row's index with
        // records_.size(), so a row drawn over an empty records_ would turn into "Load More".
        if (auto list = list_.lock()) list->deleteAllRows();
        isLoadedData_ = false;
        records_.clear();
    }
    const std::string boardName = board.value_or(kCountryBoard);
    // An absent page end is reported with the same code as a missing connection, and nothing is
    // sent.
    if (!pageEnd) {
        app_.utility.showOffLineAndReqTimeOut(Json{{"code", -1}});
        return;
    }
    const int end = *pageEnd;
    // Read now and passed along, so that a change of isLoadedData_ before the connectivity test
    // answers does not alter what this request was meant to do.
    const bool appending = isLoadedData_;
    app_.engine.platform().connectivity().test([this, end, boardName, appending](bool reachable) {
        if (!reachable) {
            app_.utility.showOffLineAndReqTimeOut(Json{{"code", -1}});
            // A "Load More" that was never sent takes its page back.
            if (appending) limitSize_ = end - kPageSize;
            return;
        }
        sendPage(end, boardName, appending);
    }, &life_);
}

void ListModule::sendPage(int pageEnd, const std::string& board, bool appending) {
    app_.activityIndicator.play({.enableText = true, .text = "Loading"});
    // A fresh load keeps its page end whatever happens; a "Load More" gives it back on failure.
    const int previousEnd = appending ? pageEnd - kPageSize : pageEnd;
    limitSize_ = pageEnd;
    className_ = board;
    // skip is the start of the page. With a page size of 20, say, page end 20 skips 0 and page end
    // 40 skips 20, so the second page begins right behind the first. The minus sign sorts the
    // highest score first.
    Json query = {{"limit", kPageSize}, {"order", "-cumulativeScore"}, {"skip", pageEnd - kPageSize}};
    // The callback compares its own number with the latest one, so the reply to an older request
    // is dropped and cannot mix its records into a newer list.
    const unsigned request = ++pageRequest_;
    auto done = busyReply(app_, life_, [this, request, board, appending, previousEnd](const Json& record) {
        if (request == pageRequest_) onPage(record, board, appending, previousEnd);
    });
    if (board == kPlayerBoard) {
        // Players whose isAgent is false or absent; computer opponents are never ranked.
        query["where"] = {{"isAgent", {{"$in", Json::array({false, nullptr})}}}};
        app_.parse.getUsers(query, done);
    } else {
        app_.parse.getObjects(kCountryBoard, query, done);
    }
    buildOwnRow(board);
}

void ListModule::onPage(const Json& record, const std::string& board, bool appending, int previousEnd) {
    // Points into record, which is only borrowed for this call; what has to last is copied into
    // records_.
    const Json* results = record.contains("results") ? &record.at("results") : nullptr;
    if (!isSuccess(record) || !results || !results->is_array()) {
        // The page end goes back, so the next "Load More" asks for this page again.
        limitSize_ = previousEnd;
        app_.utility.showOffLineAndReqTimeOut(record);
        return;
    }
    if (results->empty()) {
        // There is nothing beyond the records already held, so the page end goes back and a table
        // already shown keeps its rows.
        limitSize_ = previousEnd;
        app_.utility.showAlert(std::string(kCompetitorsAlertStart) + (board == kPlayerBoard ? "users" : "countries") +
                               kCompetitorsAlertEnd);
        return;
    }
    // Appending needs the table to exist still. If it is gone, the page replaces records_ and a
    // new table is built from it alone.
    if (appending && list_.lock()) {
        const std::size_t from = records_.size();
        for (const auto& r : *results) records_.push_back(r);
        appendRows(from);
        return;
    }
    records_.assign(results->begin(), results->end());
    showFreshList();
}

void ListModule::showFreshList() {
    if (auto old = list_.lock()) old->removeSelf();
    tessel::TableViewOptions options;
    options.left = 0;
    options.top = options_.top;
    options.width = options_.w;
    // Stops short of the bottom edge by kRowHeight, since buildOwnRow puts its strip there.
    options.height = app_._H - options_.top - kRowHeight;
    options.hideBackground = true;
    options.noLines = true;
    options.onRowRender = [this](const tessel::TableRowRenderEvent& e) { renderRow(e); };
    auto& list = add<tessel::TableView>(app_.engine.runtime(), options);
    list_ = list.weak<tessel::TableView>();
    // The bound is inclusive to get one row more than there are records. With 20 records the rows
    // are 0 to 20, and row 20, which has no record, is drawn as "Load More".
    for (std::size_t i = 0; i <= records_.size(); ++i) addRow();
    list.layoutNow();
}

// Needs a live table and records_ already extended. With 20 old and 20 new records from is 20: the
// old row 20 is deleted, rows 20 to 40 are added, and of the 41 rows the last is "Load More"
// again.
void ListModule::appendRows(std::size_t from) {
    auto list = list_.lock();
    // The "Load More" row moves behind the new records.
    if (list->numRows() > 0) list->deleteRow(list->numRows() - 1);
    for (std::size_t i = from; i <= records_.size(); ++i) addRow();
    list->reloadData();
    list->layoutNow();
}

void ListModule::addRow() {
    tessel::TableRowOptions row;
    row.height = kRowHeight;
    row.rowColorDefault = tessel::Color::clear();
    row.rowColorOver = tessel::Color::clear();
    row.lineColor = tessel::Color::clear();
    // The lock is used without a test, so callers must have a live list_: showFreshList has just
    // set it and appendRows holds it.
    list_.lock()->insertRow(row);
}

void ListModule::renderRow(const tessel::TableRowRenderEvent& e) {
    if (e.index >= 0 && static_cast<std::size_t>(e.index) < records_.size()) {
        renderRecord(e, records_[static_cast<std::size_t>(e.index)]);
    } else {
        renderLoadMore(e);
    }
}

void ListModule::renderRecord(const tessel::TableRowRenderEvent& e, const Json& record) {
    const double midY = kStripHeight / 2;
    strip(app_, e.row).setPosition(app_._W / 2, midY);
    auto& rank = whiteText(app_, e.row, std::to_string(e.index + 1), 16);
    rank.setAnchor(0, 0.5);
    rank.setPosition(kRankLeft, midY);

    double pictureRight = 0;
    std::string title;
    if (className_ == kPlayerBoard) {
        // The two branches differ in kind, so the expression yields a temporary copy, whose life
        // the const reference extends to the end of the block.
        const Json& image = record.contains("image") && record.at("image").is_object() ? record.at("image") : Json();
        auto& picture = playerPicture(app_, e.row, records::textField(image, "url"), records::photoTag(record),
                                      records::textField(image, "name").value_or("guest"));
        const double side = CircledAvatar::kSide * kAvatarScale;
        // With side 53.1 and a rank 10 wide, the centre is 15 + 5 + 42.48 = 62.48 and the right
        // edge 89.03, so the name starts at 99.03. A wider rank pushes picture and name to the
        // right.
        picture.setPosition(kRankLeft + rank.width() / 2 + 0.8 * side, midY);
        pictureRight = picture.x() + side / 2;
        title = records::displayName(record);
    } else {
        title = boardCountry(record);
        auto& flag = e.row.add<tessel::Image>(app_.engine.directories(), flagFile(title), tessel::BaseDir::Resource,
                                              kFlagSide, kFlagSide);
        // The flag's place is fixed: centre at 15 + 38 = 53, right edge at 72, name from 82.
        flag.setPosition(kRankLeft + 38, midY);
        pictureRight = flag.x() + kFlagSide / 2;
    }
    auto& label = whiteText(app_, e.row, trimText(title, kRowNameLength), 16);
    label.setAnchor(0, 0.5);
    label.setPosition(pictureRight + 10, midY);
    placeScore(whiteText(app_, e.row, scoreText(record), 16), midY);
}

void ListModule::placeScore(tessel::Text& score, double midY) {
    app_.utility.stringFontSize(score, 0.3 * kStripHeight);
    // Anchored at its right edge, so scores of different lengths line up at 95% of the width.
    score.setAnchor(1, 0.5);
    score.setPosition(0.95 * app_._W, midY);
}

void ListModule::renderLoadMore(const tessel::TableRowRenderEvent& e) {
    auto& target = e.row.add<tessel::Rect>(60, 28);
    target.id = "LoadMore";
    // The rectangle is there only to take taps. Being invisible it needs hit testing switched on
    // explicitly; the label below has no listener of its own.
    target.setVisible(false);
    target.setHitTestable(true);
    target.setAnchor(0.5, 0);
    target.setPosition(e.width / 2, 10);
    target.addTapListener([this](const tessel::TapEvent&) {
        loadMore();
        return true;
    });
    auto& text = whiteText(app_, e.row, "Load More", 14);
    text.setAnchor(0.5, 0);
    text.setPosition(e.width / 2, 10);
}

void ListModule::loadMore() {
    app_.SOUND.play("btnTap");
    // Both fields are set before the call, which reads isLoadedData_ to decide on appending. When
    // the request cannot be sent, fails or brings no records, limitSize_ is taken back by the same
    // kPageSize.
    limitSize_ += kPageSize;
    isLoadedData_ = true;
    getDataFromParse(limitSize_, className_);
}

// Runs with every page sent, so the previous row is removed first. Score and rank start as empty
// texts, are kept only as weak references, and are filled by the two requests at the end, which
// must come after both references are set.
void ListModule::buildOwnRow(const std::string& board) {
    if (auto old = ownRow_.lock()) old->removeSelf();
    auto& row = add<tessel::Group>();
    ownRow_ = row.weak<tessel::Group>();
    row.setPosition(0, app_._H - kStripHeight);
    const double midY = kStripHeight / 2;
    strip(app_, row).setPosition(app_._W / 2, midY);

    double side = 0;
    std::string title;
    tessel::DisplayObject* picture = nullptr;
    if (board == kPlayerBoard) {
        const auto image = app_.parse.getUserImage().value_or(Json::object());
        side = CircledAvatar::kSide * kAvatarScale;
        picture = &playerPicture(app_, row, records::textField(image, "url"), app_.parse.getUserPhotoTag(),
                                 records::textField(image, "name").value_or("userPicture.png"));
        // A name that is set wins even when it is an empty string; the user name is used only when
        // there is no name at all.
        auto own = app_.parse.name ? app_.parse.name : app_.parse.username;
        title = own.value_or("");
    } else {
        side = kFlagSide;
        title = app_.parse.getUserCountry();
        picture = &row.add<tessel::Image>(app_.engine.directories(), flagFile(title), tessel::BaseDir::Resource, kFlagSide,
                                          kFlagSide);
    }
    picture->setPosition(0.6 * side, midY);
    auto& label = whiteText(app_, row, trimText(title, kOwnNameLength), 15);
    label.setAnchor(0, 0.5);
    // Centre of the picture, plus half its side, plus a gap of 10: for the flag 22.8 + 19 + 10 =
    // 51.8, for the player's picture 31.86 + 26.55 + 10 = 68.41.
    label.setPosition(0.6 * side + side / 2 + 10, midY);
    auto& caption = whiteText(app_, row, board == kPlayerBoard ? "My Ranking" : "My Country", 12);
    caption.setAnchor(0.5, 0);
    caption.setPosition(app_._W / 2, 0);

    auto& score = whiteText(app_, row, "", 16);
    placeScore(score, midY);
    ownScore_ = score.weak<tessel::Text>();
    auto& rank = whiteText(app_, row, "", 12);
    rank.setAnchor(0.5, 1);
    rank.setPosition(app_._W / 2, kStripHeight);
    ownRank_ = rank.weak<tessel::Text>();
    requestOwnScore(board);
    requestOwnRank(board);
}

// The boards answer in different shapes: a single user under "response", or a list under "results"
// that is limited to one country. On the player board without a user id no request is made and the
// score stays empty.
void ListModule::requestOwnScore(const std::string& board) {
    // The reply writes into this row's text only; a newer row has its own.
    auto show = [&app = app_, target = ownScore_, this](const Json& record) {
        auto score = target.lock();
        if (!score) return;
        if (!isSuccess(record)) {
            app.utility.showOffLineAndReqTimeOut(record);
            return;
        }
        // at throws when the key is missing, so a successful reply must carry "response" even
        // where "results" is then used instead.
        const Json* user = &record.at("response");
        if (record.contains("results")) {
            const auto& results = record.at("results");
            // An empty list means the country has no entry on the board yet; the null pointer then
            // shows as "0".
            user = results.is_array() && !results.empty() ? &results.at(0) : nullptr;
        }
        score->setText(user ? scoreText(*user) : "0");
        // The text was empty when the row was built, so its size and place are worked out again
        // for the real score.
        placeScore(*score, kStripHeight / 2);
    };
    if (board == kPlayerBoard) {
        if (auto me = app_.parse.getUserId()) app_.parse.getUser(*me, show);
    } else {
        app_.parse.getObjects(kCountryBoard, {{"where", {{"countryName", app_.parse.getUserCountry()}}}, {"limit", 1}},
                              show);
    }
}

void ListModule::requestOwnRank(const std::string& board) {
    cloud::getMyRank(app_.parse, board, [target = ownRank_](const Json& record) {
        auto rank = target.lock();
        const Json& result = cloud::resultOf(record);
        if (!rank || !result.is_object() || !result.contains("rank")) return;  // the score's request reports failures
        // A rank that cannot be read as an integer leaves the text empty.
        if (auto n = records::intOf(result.at("rank"))) rank->setText("Rank " + std::to_string(*n));
    });
}

// Gives an empty string before the first own row exists, once its text is gone, and while the
// score is still awaited.
std::string ListModule::ownScoreText() const {
    auto t = ownScore_.lock();
    return t ? t->text() : "";
}

std::string ListModule::ownRankText() const {
    auto t = ownRank_.lock();
    return t ? t->text() : "";
}

}  // namespace wickora
