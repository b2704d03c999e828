/*
 * Turns a reply's match array into annotated records in four lists, draws one list as a table, and
 * carries a touch on a row to the matching cloud call or scene. updateData writes into its copy of
 * a record the fields that drawing and touching read later, so both work from the record alone. A
 * view takes its own copy of a list in reload and passes the touched record to rowAction, which
 * chooses by the field id. Replies arrive in callbacks; a rejected challenge feeds its reply to
 * update, which sorts again and redraws the view that group_ refers to weakly.
 */
#include "utilities/GamesScrollView.h"

#include "App.h"
#include "utilities/NewRow.h"
#include "utilities/cloudFunctions.h"
#include "widget/TableView.h"

namespace wickora {

namespace {

constexpr std::size_t kLabelLength = 10;
constexpr double kQuizFadeMs = 250;
constexpr double kMatchFadeMs = 150;

// A key that is stored with null counts as absent here, so both forms of "no value" take the same
// branch.
bool present(const Json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && !it->is_null();
}

// Absent, null and non-string values all come back as an empty string, so callers need just one
// test for empty.
std::string textField(const Json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string objectIdOf(const Json& player) { return player.is_object() ? textField(player, "objectId") : std::string(); }

// The opponent as the rows name them: display name, else user name, else "Guest"; at most 10.
std::string opponentLabel(const Json& opponent) {
    std::string label = textField(opponent, "name");
    if (label.empty()) label = textField(opponent, "username");
    if (label.empty()) label = "Guest";
    return trimText(label, kLabelLength);
}

// id is the row kind that rowAction dispatches on, not the match's identity; that stays in
// objectId. An id already in the record is overwritten.
void mark(Json& match, const char* id, const char* type, std::string text) {
    match["id"] = id;
    match["type"] = type;
    match["text"] = std::move(text);
}

}  // namespace

// An empty list, a list of two or more and a value that is no array come back unchanged, so
// callers still have to check for an object before they read fields.
Json singleMatch(Json result) {
    if (result.is_array() && result.size() == 1) return result[0];
    return result;
}

const char* GamesScrollView::title(GamesListType type) {
    switch (type) {
        case GamesListType::myTurn: return "My Turn";
        case GamesListType::their: return "Their Turn";
        case GamesListType::recieved: return "Challenge Received";
        case GamesListType::sent: return "Challenge Sent";
    }
    // Reached only by a value outside the four enumerators.
    return "";
}

// Rebuilds the lists from nothing, so a match that is missing from the new array disappears. Input
// that is no array leaves four empty lists and a count of 0.
void GamesScrollView::updateData(const Json& matches) {
    for (auto& l : lists_) l = Json::array();
    // Counts the whole array, including entries the loop skips. Five entries of which one is
    // finished and one has no player2 give a count of 5 but only three rows.
    totalMatches_ = matches.is_array() ? static_cast<int>(matches.size()) : 0;
    if (!matches.is_array()) return;
    // Empty when there is no user id. The test for an empty id further down then keeps a player2
    // without objectId, also read as empty, from being taken for the signed-in player.
    const std::string me = app_.parse.getUserId().value_or("");
    // Taken by value: the copy is annotated and then moved into a list, while the caller's array
    // stays as it was.
    for (Json match : matches) {
        if (!match.is_object()) continue;
        // Compares with the string "false"; an absent field yields null, which differs from it, so
        // the match is kept.
        if (match.value("isCurrent", Json()) == "false") continue;  // finished
        if (!present(match, "player1") || !present(match, "player2")) continue;  // a search still waiting
        const std::string player2Id = objectIdOf(match["player2"]);
        const auto [opponentKey, ownKey] = app_.utility.getOpponentName(player2Id);
        // operator[] adds a null entry when the key is missing, and the next line turns anything
        // that is no object into an empty one. Such an opponent is labelled "Guest".
        Json& opponent = match[opponentKey];
        if (!opponent.is_object()) opponent = Json::object();
        const std::string label = opponentLabel(opponent);
        opponent["username"] = label;
        // Adding keys to match does not disturb the reference opponent, since the default nlohmann
        // object is a std::map. Image and photoTag get a fallback of the right type because the
        // row renderer reads them with typed defaults.
        match["image"] = opponent.contains("image") && opponent["image"].is_object() ? opponent["image"] : Json::object();
        match["photoTag"] = opponent.contains("photoTag") && opponent["photoTag"].is_number() ? opponent["photoTag"] : Json(1);

        const Json waiting = match.value("isWaiting", Json());
        // Only an explicit boolean false means the challenge was accepted. An absent, null or
        // non-boolean isWaiting is treated as still waiting and sorted by who player2 is.
        if (waiting.is_boolean() && !waiting.get<bool>()) {
            // A score under the player's own key shows that this turn is done. If ownKey is
            // "player1", the field tested is "player1Score"; present and not null, the match goes
            // to their turn, otherwise to my turn.
            if (present(match, (ownKey + "Score").c_str())) {
                mark(match, "opponentTurn", "theirTurn", "It's " + label + "'s turn.");
                // The move comes last: opponent refers into match, so neither may be used after
                // this line.
                lists_[index(GamesListType::their)].push_back(std::move(match));
            } else {
                mark(match, "myTurn", "myTurn", label + " is waiting for you, now it's your turn");
                lists_[index(GamesListType::myTurn)].push_back(std::move(match));
            }
        } else if (!me.empty() && player2Id == me) {
            mark(match, "challenge", "recieved", label + " wants to challenge you.");
            match["icon"] = "active";
            lists_[index(GamesListType::recieved)].push_back(std::move(match));
        } else {
            mark(match, "waiting", "sent", label + " has not accepted your challenge");
            match["icon"] = "waiting";
            lists_[index(GamesListType::sent)].push_back(std::move(match));
        }
    }
}

void GamesScrollView::update(const Json& matches) {
    updateData(matches);
    // With the view gone the lists are still replaced, and the next create draws from them.
    if (auto view = group_.lock()) view->reload();
}

// The parent owns the view; group_ is only a weak reference and is overwritten by the next create,
// after which update no longer redraws the earlier view.
GamesListView& GamesScrollView::create(tessel::Group& parent, const GamesListViewOptions& options) {
    auto& view = parent.add<GamesListView>(app_, *this, options);
    view.id = options.id;
    group_ = view.weak<GamesListView>();
    view.reload();
    return view;
}

void GamesScrollView::reset() {
    for (auto& l : lists_) l = Json::array();
}

void GamesScrollView::rowAction(const Json& match) {
    // Copied into strings because the callbacks outlive this call, and the record may be replaced
    // by a reload before they run.
    const std::string id = textField(match, "id"), matchId = textField(match, "objectId");
    if (matchId.empty()) return;
    if (id == "myTurn") {
        playMatch(matchId);
    } else if (id == "opponentTurn") {
        reopenMatch(matchId);
    } else if (id == "challenge") {
        // Button indexes count from 1 in the order given here, and answerChallenge depends on it:
        // 1 is "Reject", 2 is "Accept", and 3, "Close", matches neither branch. Reordering the
        // labels means changing both places.
        app_.utility.showAlert("Wickora", std::string(kAcceptQuestion), {"Reject", "Accept", "Close"},
                               [this, matchId](const tessel::AlertEvent& e) {
                                   if (e.action == tessel::AlertEvent::Action::Clicked) answerChallenge(matchId, e.index);
                               });
    }
    // "waiting": a sent challenge waits for the friend; touching it does nothing.
}

// Continues the player's turn: straight into the quiz, without the start countdown.
void GamesScrollView::playMatch(const std::string& matchId) {
    app_.activityIndicator.play({.enableText = true, .text = "Preparing quiz"});
    cloud::getMatch(app_.parse, matchId, [this](const Json& record) {
        app_.activityIndicator.stop();
        if (!isSuccess(record)) return app_.utility.showOffLineAndReqTimeOut(record);
        gotoScene("QuestionScreen", Json{{"result", singleMatch(cloud::resultOf(record))}}, kQuizFadeMs);
    });
}

// The player has played: the match screen shows the submitted score and waits for the opponent.
void GamesScrollView::reopenMatch(const std::string& matchId) {
    app_.activityIndicator.play({.enableText = true, .text = "Preparing quiz"});
    cloud::getMatch(app_.parse, matchId, [this](const Json& record) {
        app_.activityIndicator.stop();
        if (!isSuccess(record)) return app_.utility.showOffLineAndReqTimeOut(record);
        // Fetched afresh, so the fields updateData added to the row's record are not in it. That
        // is why the own key is worked out again from player2 to find the score, which is null
        // when the field is absent.
        Json match = singleMatch(cloud::resultOf(record));
        const Json player2 = match.is_object() ? match.value("player2", Json()) : Json();
        const std::string ownKey = app_.utility.getOpponentName(objectIdOf(player2)).second;
        const Json score = match.is_object() ? match.value(ownKey + "Score", Json()) : Json();
        gotoScene("MatchScreen", Json{{"type", "done"}, {"score", score}, {"isScoreSubmitted", true}, {"result", match}},
                  kMatchFadeMs);
    });
}

void GamesScrollView::answerChallenge(const std::string& matchId, int button) {
    if (button == 1) {  // "Reject"
        app_.activityIndicator.play({.enableText = true, .text = "Rejecting quiz"});
        cloud::deleteMatch(app_.parse, matchId, totalMatches_, [this](const Json& record) {
            app_.activityIndicator.stop();
            if (!isSuccess(record)) return app_.utility.showOffLineAndReqTimeOut(record);
            // The reply to a deletion carries the match list to show next; a null result leaves
            // the current lists and view alone.
            const Json& result = cloud::resultOf(record);
            if (!result.is_null()) update(result);
        });
    } else if (button == 2) {  // "Accept"
        app_.activityIndicator.play({.enableText = true, .text = "Preparing challenge"});
        cloud::joinChallengeMatch(app_.parse, matchId, [this](const Json& record) {
            app_.activityIndicator.stop();
            if (!isSuccess(record)) return app_.utility.showOffLineAndReqTimeOut(record);
            gotoScene("MatchScreen", Json{{"result", singleMatch(cloud::resultOf(record))}}, kMatchFadeMs);
        });
    }
}

void GamesScrollView::gotoScene(const std::string& name, const Json& params, double fadeMs) {
    app_.engine.scenes().gotoScene(name, tessel::SceneOptions{.effect = tessel::SceneEffect::Fade, .timeMs = fadeMs, .params = params});
}

// ---- List view ----------------------------------------------------------------------------------

GamesListView::GamesListView(App& app, GamesScrollView& module, const GamesListViewOptions& options)
    : app_(app),
      module_(module),
      type_(options.type),
      top_(options.top.value_or(GamesScrollView::kDefaultTop)),
      height_(options.height.value_or(app.engine.stage().contentHeight() - GamesScrollView::kDefaultTop)) {}

// Old parts are removed and both pointers cleared before the test for an empty list, so that an
// early return leaves no pointer to a removed object.
void GamesListView::reload() {
    if (titleBar_) titleBar_->removeSelf();
    if (table_) table_->removeSelf();
    titleBar_ = nullptr;
    table_ = nullptr;
    // A copy, not a reference: row indexes in the callbacks below refer to the list as drawn, even
    // after the module has replaced its own.
    list_ = module_.list(type_);
    if (list_.empty()) return;

    auto& bar = NewTitleBar(app_, *this, {.text = GamesScrollView::title(type_)});
    bar.setPosition(app_._w, top_ + kTitleBarHeight / 2);
    titleBar_ = &bar;

    const double tableTop = top_ + kTitleBarHeight;
    auto& table = add<tessel::TableView>(
        app_.engine.runtime(),
        tessel::TableViewOptions{
            .left = 0,
            .top = tableTop,
            .width = app_._W,
            .height = std::max(0.0, top_ + height_ - tableTop),
            .hideBackground = true,
            .noLines = true,
            .bottomPadding = kBottomMargin,
            .onRowRender =
                [this](const tessel::TableRowRenderEvent& e) {
                    if (e.index < 0 || static_cast<std::size_t>(e.index) >= list_.size()) return;
                    const Json& match = list_[static_cast<std::size_t>(e.index)];
                    // value throws when a stored field has another type than its default.
                    // updateData has already given these fields their types; objectId comes
                    // straight from the server and is therefore tested below.
                    NewRowOptions row{.id = match.value("id", std::string("row")),
                                      .width = e.width,
                                      .text = match.value("text", std::string("text not found for this row")),
                                      .image = match.value("image", Json::object()),
                                      .photoTag = match.value("photoTag", 1),
                                      .icon = match.value("icon", std::string("active"))};
                    if (match.contains("objectId") && match["objectId"].is_string()) row.objectId = match["objectId"];
                    auto& shown = e.row.add<NewRow>(app_, row);
                    shown.setPosition(e.width / 2, e.height / 2);
                },
            .onRowTouch =
                [this](const tessel::TableRowTouchEvent& e) {
                    using Phase = tessel::TableRowTouchEvent::Phase;
                    // Acting on other phases too would start the action before the finger is
                    // lifted.
                    if (e.phase != Phase::Release && e.phase != Phase::Tap) return;
                    if (e.index < 0 || static_cast<std::size_t>(e.index) >= list_.size()) return;
                    module_.rowAction(list_[static_cast<std::size_t>(e.index)]);
                },
        });
    table_ = &table;
    // One row per record in list order, which makes a row's index its index in list_.
    for (std::size_t i = 0; i < list_.size(); ++i) {
        table.insertRow(tessel::TableRowOptions{.height = kRowHeight,
                                                .rowColorDefault = tessel::Color{0, 0, 0, 0},
                                                .rowColorOver = tessel::Color{102 / 255.0, 102 / 255.0, 102 / 255.0, 0.4},
                                                .lineColor = tessel::Color{0, 0, 0, 0}});
    }
}

}  // namespace wickora
