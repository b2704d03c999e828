/*
 * Builds the whole view from the multipliers now in stock and keeps it in step with them. build()
 * picks the empty layout or the list, and attaches a stock listener just for the list. On a tick,
 * onTick compares the stock with the rows shown and redraws, refills or rebuilds accordingly. The
 * list holds no copy of the stock: rows are matched to entries by index, so their numbers must
 * agree.
 */
#include "StockScene.h"

#include <cstdio>

#include "App.h"
#include "display/Image.h"
#include "utilities/InformationText.h"
#include "utilities/TransparentButton.h"

namespace wickora {

namespace {

constexpr const char* kMissingOut =
    "You don\u2019t have any multiplier in stock. You are missing out an opportunity to rank up your country.";
constexpr const char* kHurryUp = "Go to store and purchase multiplier to boost your ranking.";
constexpr const char* kWow =
    "You already have multiplier in stock. Play more and more to boost your rank. You can even stock more. If you "
    "buy multiple most powerful will drain first.";

InformationText& addInformation(App& app, tessel::Group& parent, const char* heading, const char* message) {
    InformationTextOptions options;
    options.heading = InformationTextPart{.text = heading};
    options.message = InformationTextPart{.text = message};
    return parent.add<InformationText>(app, options);
}

// Places the block so that its message's centre is `y` below the top.
void centreMessageAt(App& app, InformationText& block, double y) { block.setY(y - app._h); }

// Measured from the finished block, so build() can stack texts without knowing how many lines they
// wrap to.
double heightOf(InformationText& block) {
    auto b = block.localBounds();
    return b.yMax - b.yMin;
}

}  // namespace

// 3725 gives 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, so "01:02:05". Hours are not wrapped
// into days: 90000 gives "25:00:00".
std::string formatStockTime(int seconds) {
    if (seconds <= 0) return "00:00:00";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buf;
}

void StockScene::create(const tessel::SceneEvent&) { build(); }

void StockScene::hide(const tessel::SceneEvent& event) {
    // Detaching as soon as the screen starts to leave keeps later ticks from changing a view that
    // is on its way out.
    if (event.phase == tessel::SceneEvent::Phase::Will) app_.stackModule.attachListener(nullptr);
}

// Also called from onTick when the layout has to change, so it must be able to start over on a
// view that is already filled.
void StockScene::build() {
    view().removeAll();
    // The table went with the other children, so the pointer is cleared before onTick or shownRows
    // can follow it.
    list_ = nullptr;
    app_.utility.addBackground(view(), app_._W, app_._H);

    NavBarOptions barOptions;
    barOptions.title = "Multiplier";
    barOptions.button = NavBarButton{.id = "home", .onRelease = [this](const ButtonEvent&) {
                                         app_.utility.gotoMenu();
                                         return true;
                                     }};
    app_.navBarModule.create(view(), barOptions);
    const double barHeight = barOptions.height;

    NewButtonOptions store;
    store.id = "Store";
    store.label = "Store";
    store.width = 300;
    store.height = kButtonHeight;
    store.onRelease = [this](const ButtonEvent&) {
        app_.SOUND.play("btnTap");
        app_.engine.scenes().gotoScene("StoreScene", {.effect = tessel::SceneEffect::Fade, .timeMs = 150});
        return true;
    };
    auto& button = app_.newButton.create(view(), store);
    button.setX(app_._w);

    if (app_.stackModule.getAllMultilierValue().empty()) {
        auto& missing = addInformation(app_, view(), "Ohh...", kMissingOut);
        auto& hurry = addInformation(app_, view(), "Hurry up!", kHurryUp);
        const double first = heightOf(missing), second = heightOf(hurry);
        // With heights of 80 and 60, the message centres land 80 and 150 below the bar, and the
        // button 80 + 60 + 62 = 202 below it.
        centreMessageAt(app_, missing, barHeight + first);
        centreMessageAt(app_, hurry, barHeight + first + second + 10);
        missing.show();
        hurry.show();
        button.setY(barHeight + first + second + 2 * kButtonHeight);
        // Nothing is left to count down. This matters when the last entry has just run out and the
        // listener of the list layout is still attached.
        app_.stackModule.attachListener(nullptr);
        return;
    }

    auto& wow = addInformation(app_, view(), "WOW!", kWow);
    const double wowHeight = heightOf(wow);
    centreMessageAt(app_, wow, barHeight + wowHeight);
    wow.show();
    const double listHeight = 0.75 * app_._H - wowHeight - barHeight - kButtonHeight + 50;
    // Whatever height comes out, top plus height is _H - 46.5, so the list ends 15.5 above the
    // button's y of _H - 31.
    buildList(app_._H - 1.5 * kButtonHeight - listHeight, listHeight);
    button.setY(app_._H - kButtonHeight);
    app_.stackModule.attachListener([this](const std::optional<tessel::TimerEvent>& e) {
        onTick(e);
    }, &lifetime());
}

void StockScene::buildList(double top, double height) {
    tessel::TableViewOptions options;
    options.left = 0;
    options.top = top;
    options.width = app_._W;
    options.height = height;
    options.hideBackground = true;
    options.noLines = true;
    // Reads the stock at drawing time, which is why reloadData alone is enough to show new
    // remaining times.
    options.onRowRender = [this](const tessel::TableRowRenderEvent& e) {
        const auto& entries = app_.stackModule.getAllMultilierValue();
        // The stock can shrink after the rows were inserted, so an index may no longer have an
        // entry.
        if (e.index < 0 || e.index >= static_cast<int>(entries.size())) return;
        const auto& entry = entries[static_cast<std::size_t>(e.index)];
        const double midY = e.height / 2;
        TransparentButtonOptions stripOptions;
        stripOptions.width = 358;
        stripOptions.height = 50;
        auto& strip = e.row.add<TransparentButton>(app_, stripOptions);
        strip.setBackgroundColor(tessel::Color::black(0.1));
        strip.setPosition(e.width / 2, midY);
        auto& picture = e.row.add<tessel::Image>(app_.engine.directories(),
                                                 "assets/images/multipliers/" + std::to_string(entry.type) + "x.png",
                                                 tessel::BaseDir::Resource, 42, 22);
        picture.setAnchor(0, 0.5);
        picture.setPosition(10, midY);
        auto& time = e.row.add<tessel::Text>(app_.engine.textMeasurer(), formatStockTime(entry.createTimeInSec),
                                             tessel::TextStyle{.font = app_.FONT1, .fontSize = 16});
        time.setColor(tessel::Color::white());
        time.setAnchor(1, 0.5);
        time.setPosition(e.width - 20, midY);
    };
    list_ = &view().add<tessel::TableView>(app_.engine.runtime(), options);
    // Has to follow the assignment of list_, which fillRows uses unchecked.
    fillRows();
}

void StockScene::fillRows() {
    list_->deleteAllRows();
    for (std::size_t i = 0; i < app_.stackModule.getAllMultilierValue().size(); ++i) {
        tessel::TableRowOptions row;
        row.height = kRowHeight;
        row.rowColorDefault = tessel::Color::clear();
        row.rowColorOver = tessel::Color::clear();
        list_->insertRow(row);
    }
    list_->layoutNow();
}

// Three rows and three entries are just redrawn with new times; three rows and two entries get all
// rows replaced; no entries switch to the empty layout. Entries without a table lead to a full
// build.
void StockScene::onTick(const std::optional<tessel::TimerEvent>&) {
    const auto count = static_cast<int>(app_.stackModule.getAllMultilierValue().size());
    if (count == 0) {
        build();
    } else if (list_ && list_->numRows() == count) {
        list_->reloadData();
        list_->layoutNow();
    } else if (list_) {
        fillRows();
    } else {
        build();
    }
}

}  // namespace wickora
