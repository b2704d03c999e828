#pragma once
// A scrolling list of rows. Rows have their own heights and a params record; the table draws
// each row's background and separator, and asks onRowRender to fill the row's group whenever a
// row comes near the visible window (rows far away are not kept). Rendering happens on the next
// frame after rows change (or at once with layoutNow()). Row coordinates: (0,0) is the row's
// top-left corner, the row is width() x height wide.
//
// Touch: a finger that stays on a row gets "press" after a short hold and "release" when lifted;
// a quick touch gets "tap" alone; a horizontal flick gets a swipe; dragging vertically scrolls
// (with momentum) and cancels a press. Row callbacks may delete or reload rows.
#include <functional>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Runtime.h"
#include "display/Group.h"
#include "display/Shapes.h"
#include "widget/Scroller.h"

namespace tessel {

class TableView;

struct TableRowOptions {
    double height = 40;
    Color rowColorDefault = Color::white();
    Color rowColorOver = Color::rgb255(30, 144, 255);
    Color lineColor = Color::grey(220);
    nlohmann::json params = nlohmann::json::object();
};

struct TableRowRenderEvent {
    TableView& table;
    Group& row;  // empty but for the background: add the row's content here
    int index;   // 0-based
    const nlohmann::json& params;
    double width, height;
};

struct TableRowTouchEvent {
    enum class Phase { Press, Release, Tap, SwipeLeft, SwipeRight, Cancelled };
    TableView& table;
    Phase phase;
    int index;  // 0-based
    const nlohmann::json& params;
    Group* row;  // the rendered row, or null
    double x, y;  // content coordinates of the finger
};

struct TableViewOptions {
    double left = 0, top = 0, width = 320, height = 480;
    bool hideBackground = false;
    Color backgroundColor = Color::white();
    bool noLines = false;           // no separators on any row
    double topPadding = 0;          // free space above the first row
    double bottomPadding = 0;       // free space below the last row
    bool isLocked = false;          // no scrolling by touch
    std::function<void(const TableRowRenderEvent&)> onRowRender;
    std::function<void(const TableRowTouchEvent&)> onRowTouch;
};

class TableView : public Container {
public:
    TableView(Runtime& runtime, TableViewOptions options);
    ~TableView() override;

    int insertRow(TableRowOptions row);  // appends; returns the row's index
    void deleteRow(int index);
    void deleteAllRows();
    void reloadData();  // renders every near row again
    int numRows() const { return static_cast<int>(rows_.size()); }
    const nlohmann::json& rowParams(int index) const;
    Group* rowGroup(int index) const;  // the rendered row, or null when it is not near the window

    // y is a content offset: 0 shows the first row at the top, negative values scroll down.
    void scrollToY(double y, double timeMs = 400);
    void scrollToIndex(int index, double timeMs = 400);
    double contentOffset() const { return scroller_.y(); }
    double contentHeight() const;
    bool isScrolling() const { return scroller_.isMoving(); }

    // A row's own control hands its touch to the table (e.g. once the finger moved), which
    // then scrolls with it.
    void takeFocus(const TouchEvent& e);
    void layoutNow();

private:
    struct Row {
        TableRowOptions options;
        double top = 0;
        std::shared_ptr<Group> view;
        std::weak_ptr<Rect> background;
    };
    bool onTouch(const TouchEvent& e);
    void placeContent();
    void updateRange();
    void render(int index);
    void highlight(int index, bool over);
    void cancelPress();
    void firePhase(TableRowTouchEvent::Phase phase, int index, double x, double y);
    int rowAt(double contentX, double contentY) const;

    Runtime& rt_;
    TableViewOptions options_;
    Scroller scroller_;
    std::shared_ptr<Group> content_;
    std::vector<Row> rows_;
    bool needsLayout_ = false;
    unsigned long generation_ = 0;  // bumped by every change to the row list
    ListenerId frameId_ = 0;
    // The touch being followed.
    int pressIndex_ = -1;
    bool pressFired_ = false, dragging_ = false, horizontal_ = false;
    TimerHandle pressTimer_;
};

}  // namespace tessel
