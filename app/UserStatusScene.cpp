/*
 * Shows the running matches waiting for the opponent at once, then asks the server for the
 * player's matches and lists them when the reply arrives. The request runs while a spinner turns;
 * onMatches removes it and either shows the failure text or filters the reply through historyRows
 * and builds the table. The rows are drawn from rows_ by index, so rows_ must be filled before the
 * table. titleCentre_, set in create(), fixes the place of everything below the title, including
 * what is added after the reply.
 */
#include "UserStatusScene.h"

#include <chrono>

#include "App.h"
#include "display/Image.h"
#include "utilities/CircledAvatar.h"
#include "utilities/InformationText.h"
#include "utilities/TransparentButton.h"
#include "utilities/cloudFunctions.h"
#include "utilities/records.h"

namespace wickora {

namespace {

constexpr double kAvatarScale = 0.7;
constexpr double kAvatarInset = 30;
constexpr double kLabelOffset = 40;
constexpr std::size_t kOpponentNameLength = 8;

// unit(1, "day") gives "1 day ago" and unit(3, "hour") gives "3 hours ago".
std::string unit(long n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s") + " ago"; }

double secondsNow() {
    using namespace std::chrono;
    return static_cast<double>(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

// An empty "name" counts as missing, so "username" is tried next; with neither the result is
// empty.
std::string opponentName(const Json& user) {
    for (const char* key : {"name", "username"})
        if (auto v = records::textField(user, key); v && !v->empty()) return *v;
    return "";
}

// Shrinks a badge for a row and moves its name beside it, on the row's middle line, and its flag
// below that line, on the side given by `side` (1: to the right, -1: to the left). Offsets are in
// row units, so they are divided by the badge's own scale.
void besideLabels(CircledAvatar& badge, double side) {
    badge.setScale(kAvatarScale, kAvatarScale);
    const double anchorX = side > 0 ? 0 : 1;
    // The badge's scale also shrinks its children's offsets: 40 / 0.7 is about 57.1 inside the
    // badge and comes out as 40 in the row.
    const double offset = side * kLabelOffset / kAvatarScale;
    if (auto* name = badge.name()) {
        name->setAnchor(anchorX, 1);
        name->setScale(0.9, 0.9);
        name->setPosition(offset, 0);
    }
    if (auto* flag = badge.flag()) {
        flag->setAnchor(anchorX, 0);
        flag->setPosition(offset, 0);
    }
}

}  // namespace

// Uses the largest unit that fits and drops the rest: 7199 seconds is "1 hour ago" and 90000 is "1
// day ago". Negative values fail all three tests and end as "Just now".
std::string timeSince(double seconds) {
    const long d = static_cast<long>(seconds);
    if (d >= 86400) return unit(d / 86400, "day");
    if (d >= 3600) return unit(d / 3600, "hour");
    if (d >= 60) return unit(d / 60, "minute");
    return "Just now";
}

// Sorts out a reply without failing on odd data: anything but an array gives no rows, and elements
// that are not objects are skipped.
std::vector<HistoryRow> historyRows(const Json& matches, const std::string& me) {
    std::vector<HistoryRow> out;
    if (!matches.is_array()) return out;
    for (const auto& m : matches) {
        if (!m.is_object()) continue;
        const Json& p1 = records::player(m, "player1");
        const Json& p2 = records::player(m, "player2");
        HistoryKind kind;
        // The flag is compared with the string "false". A missing field becomes null, which
        // differs from it, so such a match is treated as still running.
        if (m.value("isCurrent", Json()) == "false") {
            kind = HistoryKind::History;
        } else if (p1.is_object() && p2.is_object() && records::textField(p2, "objectId").value_or("") != me) {
            // With both players present and someone else as player2, the player is taken to be the
            // one who started the match.
            kind = HistoryKind::Challenge;
        } else {
            // Running matches that lack a player, or in which the player is player2, are left out.
            continue;
        }
        // The row keeps its own copy of the match, so the change below leaves the reply untouched
        // and the row stays valid after the reply is gone.
        HistoryRow row{kind, m};
        if (!p1.is_object()) row.match["player1"] = Json::object();
        out.push_back(std::move(row));
    }
    return out;
}

std::string historyOutcome(const HistoryRow& row, const std::string& ownKey, const std::string& opponentKey) {
    // A challenge is still running, so it is answered before any result is computed and the two
    // keys go unused.
    if (row.kind == HistoryKind::Challenge) return "You challenged";
    switch (records::result(row.match, ownKey, opponentKey)) {
        case records::Result::Loss: return "You lose!";
        case records::Result::Win: return "You win!";
        case records::Result::Tie: break;
    }
    return "Quiz tie!";
}

void UserStatusScene::create(const tessel::SceneEvent&) {
    app_.engine.platform().analytics().logEvent("HISTORY");
    app_.utility.addBackground(view(), app_._W, app_._H);
    NavBarOptions bar;
    bar.title = "History";
    bar.button = NavBarButton{.id = "back", .onRelease = [this](const ButtonEvent&) {
                                  app_.utility.gotoMenu();
                                  return true;
                              }};
    app_.navBarModule.create(view(), bar);

    // Created ahead of the request and shown by onMatches if loading fails.
    unableText_ = &view().add<InformationText>(
        app_, InformationTextOptions{.heading = std::nullopt, .message = InformationTextPart{.text = kUnableToLoad}});
    unableText_->setY(50);

    // Comes before the title because the number of matches decides where the title goes.
    const std::size_t theirCount = buildOpponentsTurn();
    // Without waiting matches the title moves up into their place, centred at 36 + 20 / 2 = 46;
    // otherwise it sits just below the screen's middle, at _h + 10.
    titleCentre_ = theirCount > 0 ? app_._h + kTitleHeight / 2 : kTheirTop + kTitleHeight / 2;
    auto& title = view().add<tessel::Group>();
    auto& strip = title.add<tessel::Rect>(app_._W, kTitleHeight);
    strip.setFill(tessel::Color::black(0.3));
    auto& text = title.add<tessel::Text>(app_.engine.textMeasurer(), "Your History", tessel::TextStyle{.font = app_.FONT1, .fontSize = 14});
    text.setColor(tessel::Color::white());
    title.setPosition(app_._w, titleCentre_);

    auto& spinner = app_.activityInModule.newSmall(view());
    spinner.play(app_._w, titleCentre_ + 100);
    // Kept weakly because the view owns the spinner and may drop it before the reply.
    spinner_ = spinner.weak<Spinner>();

    cloud::getMyMatches(app_.parse, [this](const Json& record) { onMatches(record); }, &lifetime());
}

// The games list's opponent's-turn section, as the menu last loaded it, in the upper half.
std::size_t UserStatusScene::buildOpponentsTurn() {
    auto& section = app_.GamesScrollViewModule.create(
        view(), GamesListViewOptions{.type = GamesListType::their, .top = kTheirTop, .height = app_._h - kTheirTop});
    return section.list().size();
}

void UserStatusScene::onMatches(const Json& record) {
    if (auto spinner = spinner_.lock()) {
        spinner->stop();
        spinner->removeSelf();
    }
    // Returning here leaves rows_ empty and list_ null, so after a failure list() still gives
    // null.
    if (!isSuccess(record)) {
        app_.utility.showOffLineAndReqTimeOut(record);
        unableText_->show();
        return;
    }
    rows_ = historyRows(cloud::resultOf(record), app_.parse.getUserId().value_or(""));
    if (rows_.empty()) {
        auto& empty = view().add<InformationText>(
            app_, InformationTextOptions{.heading = std::nullopt, .message = InformationTextPart{.text = kNoHistory}});
        empty.setY(titleCentre_ - app_._W / 2 + 20);
        empty.show();
    }
    // Runs for an empty history too, so list() is set after a successful reply even when no row is
    // shown.
    buildList();
}

void UserStatusScene::buildList() {
    tessel::TableViewOptions options;
    options.left = 0;
    // The table begins at the title's lower edge, for example 46 + 10 = 56 when no match is
    // waiting.
    options.top = titleCentre_ + kTitleHeight / 2;
    options.width = app_._W;
    options.height = app_._H - titleCentre_;
    options.hideBackground = true;
    options.noLines = true;
    options.bottomPadding = 20;
    options.onRowRender = [this](const tessel::TableRowRenderEvent& e) { renderRow(e); };
    list_ = &view().add<tessel::TableView>(app_.engine.runtime(), options);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        tessel::TableRowOptions row;
        row.height = kRowHeight;
        row.rowColorDefault = tessel::Color::clear();
        row.rowColorOver = tessel::Color::black(0.1);
        row.lineColor = tessel::Color::clear();
        list_->insertRow(row);
    }
    list_->layoutNow();
}

void UserStatusScene::renderRow(const tessel::TableRowRenderEvent& e) {
    if (e.index < 0 || static_cast<std::size_t>(e.index) >= rows_.size()) return;
    const HistoryRow& row = rows_[static_cast<std::size_t>(e.index)];
    const double midY = e.height / 2;
    auto& body = e.row.add<TransparentButton>(app_, TransparentButtonOptions{.height = 55});
    body.setBackgroundColor(tessel::Color::black(0.1));
    body.setPosition(app_._W / 2, midY);

    const Json& p2 = records::player(row.match, "player2");
    // Player2's id is enough to tell the two sides apart. The pair comes back with the opponent's
    // key first, while historyOutcome expects the player's own key first; swapping them would turn
    // wins into losses.
    const auto [opponentKey, ownKey] = app_.utility.getOpponentName(records::textField(p2, "objectId").value_or(""));

    // The player's own badge is filled from the signed-in user's data, not from the match. An
    // empty object stands in for a missing picture, so the field lookups below simply find
    // nothing.
    const auto ownImage = app_.parse.getUserImage().value_or(Json::object());
    auto& own = e.row.add<CircledAvatar>(
        app_, AvatarLabel{.name = "You", .flag = app_.parse.getUserCountry()},
        AvatarPhoto{.photo = PhotoRequest{.fileURL = records::textField(ownImage, "url"),
                                          .photoTag = app_.parse.getUserPhotoTag(),
                                          .photoName = records::textField(ownImage, "name").value_or("userPicture.png"),
                                          .size = CircledAvatar::kSide}});
    own.setPosition(kAvatarInset, midY);
    besideLabels(own, 1);

    const Json& rival = records::player(row.match, opponentKey);
    // A named local, since `opponent` and `image` are references that may point to it until the
    // row is finished. It covers a match without an opponent and an opponent without a picture.
    const Json empty = Json::object();
    const Json& opponent = rival.is_object() ? rival : empty;
    const Json& image = opponent.contains("image") && opponent.at("image").is_object() ? opponent.at("image") : empty;
    auto& other = e.row.add<CircledAvatar>(
        app_, AvatarLabel{.name = trimText(opponentName(opponent), kOpponentNameLength), .flag = records::countryName(opponent)},
        AvatarPhoto{.photo = PhotoRequest{.fileURL = records::textField(image, "url"),
                                          .photoTag = records::photoTag(opponent),
                                          .photoName = records::textField(image, "name").value_or("guest"),
                                          .size = CircledAvatar::kSide}});
    other.setPosition(app_._W - kAvatarInset, midY);
    besideLabels(other, -1);

    const tessel::TextStyle small{.font = app_.FONT1, .fontSize = 12};
    auto& outcome = e.row.add<tessel::Text>(app_.engine.textMeasurer(), historyOutcome(row, ownKey, opponentKey), small);
    outcome.setColor(tessel::Color::white());
    // Anchored by its lower edge, the outcome sits above the middle line; the time below uses its
    // upper edge and hangs from the same line.
    outcome.setAnchor(0.5, 1);
    outcome.setPosition(app_._w, midY);
    const auto updated = makeTimeStamp(records::textField(row.match, "updatedAt").value_or(""));
    // Without a usable time stamp the text stays empty instead of showing a false age.
    auto& when = e.row.add<tessel::Text>(app_.engine.textMeasurer(), updated ? timeSince(secondsNow() - *updated) : "", small);
    when.setColor(tessel::Color::white());
    when.setAnchor(0.5, 0);
    when.setPosition(app_._w, midY);
}

}  // namespace wickora
