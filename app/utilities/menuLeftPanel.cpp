/*
 * Builds the side panel from a table: background, edge shadow, then one group per table entry with
 * its two faces, icon and label. Touches on a row go to the shared button handling in utility,
 * which switches the faces and reports the release. Row pointers are kept by id for lookup, while
 * the panel's own group owns the rows.
 */
#include "utilities/menuLeftPanel.h"

#include "App.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "display/Text.h"

namespace wickora {

// Outside the unnamed namespace because the header declares it for addRow.
struct PanelRow {
    const char* id;
    const char* label;
    const char* icon;
    double iconW, iconH;
};

namespace {

// The order here is the order on screen, and the ids are what onComplete receives.
constexpr PanelRow kRows[] = {
    {"ranking", "Ranking", "assets/images/leftPanel_ranking.png", 23, 23},
    {"history", "History", "assets/images/leftPanel_history.png", 20, 25},
    {"store", "Store", "assets/images/leftPanel_store.png", 23, 22},
    {"profile", "Profile", "assets/images/leftPanel_profile.png", 17, 20},
    {"settings", "Settings", "assets/images/setting/setting_icon.png", 20, 20},
    {"moreApps", "More Apps", "assets/images/more apps.png", 16, 16},
};

constexpr double kShadowWidth = 15;

}  // namespace

menuLeftPanel::menuLeftPanel(App& app, const MenuLeftPanelOptions& options) {
    name = "menuLeftPanel";
    const double width = options.width.value_or(app._W);
    auto& background = add<tessel::Image>(app.engine.directories(), "assets/images/leftPanel_bg.png",
                                          tessel::BaseDir::Resource, width, kBackgroundHeight);
    background.setAnchor(0, 0);

    auto& shadow = add<tessel::Rect>(kShadowWidth, app._H);
    // Anchored by its right edge, the shadow lies inside the panel: with a width of 170 it covers
    // 155 to 170.
    shadow.setAnchor(1, 0);
    shadow.setX(width);
    shadow.setFill(tessel::Gradient{tessel::Color::black(0.3), tessel::Color::clear(), tessel::GradientDirection::Left});

    for (int i = 0; i < static_cast<int>(std::size(kRows)); ++i) addRow(app, i, kRows[i], width, options.onComplete);
}

void menuLeftPanel::addRow(App& app, int index, const PanelRow& entry, double width, const ButtonCallback& onComplete) {
    auto& row = add<tessel::Group>();
    row.id = entry.id;
    // The pitch is one more than the row height, which leaves a thin line of background between
    // rows; row 2 starts at 108 and ends at 161.
    row.setPosition(0, index * kRowPitch);
    auto face = [&](double alpha) -> tessel::Rect& {
        auto& r = row.add<tessel::Rect>(width, kRowHeight);
        r.setAnchor(0, 0);
        r.setFill(tessel::Color::black(alpha));
        return r;
    };
    auto& idle = face(0.3);
    auto& pressed = face(0.15);
    pressed.setVisible(false);
    auto& icon = row.add<tessel::Image>(app.engine.directories(), entry.icon, tessel::BaseDir::Resource, entry.iconW, entry.iconH);
    icon.setPosition(25, kRowHeight / 2);
    auto& label = row.add<tessel::Text>(app.engine.textMeasurer(), entry.label, tessel::TextStyle{.font = app.FONT1, .fontSize = 12});
    label.setColor(tessel::Color::white());
    label.setAnchor(0, 0.5);
    label.setPosition(50, kRowHeight / 2);
    rows_[entry.id] = &row;

    // The listener owns the parts and the row holds the listener, so the parts point back weakly;
    // strong pointers would form a cycle and keep the row alive.
    auto parts = std::make_shared<HomeMadeButton>();
    parts->id = entry.id;
    parts->object = row.weak();
    parts->defaultLook = idle.weak();
    parts->overLook = pressed.weak();
    parts->onRelease = [&app, onComplete](const ButtonEvent& e) {
        app.SOUND.play("btnTap");
        // Without a callback the release still counts as handled.
        return onComplete ? onComplete(e) : true;
    };
    // utility and app are captured by reference and must outlive the panel.
    row.addTouchListener([&utility = app.utility, parts](const tessel::TouchEvent& touch) {
        return utility.buttonTouchHandle(*parts, touch);
    });
}

tessel::Group* menuLeftPanel::row(const std::string& rowId) const {
    // An unknown id gives null and, unlike operator[], adds no entry to the map.
    auto it = rows_.find(rowId);
    return it == rows_.end() ? nullptr : it->second;
}

}  // namespace wickora
