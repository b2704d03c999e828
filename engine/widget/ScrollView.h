#pragma once
// A clipped, scrollable area. Put the scrolled objects into content() (top-left origin); the
// scrollable size is scrollWidth x scrollHeight, or the content's extent when those are 0.
// A drag scrolls (with momentum); children's own listeners that take a touch can hand it back
// with takeFocus once the finger moves.
#include <functional>
#include <memory>

#include "core/Runtime.h"
#include "display/Group.h"
#include "widget/Scroller.h"

namespace tessel {

struct ScrollViewOptions {
    double left = 0, top = 0, width = 320, height = 480;
    double scrollWidth = 0, scrollHeight = 0;  // 0: the content's own extent
    bool hideBackground = false;
    Color backgroundColor = Color::white();
    bool horizontalScrollDisabled = false;
    bool verticalScrollDisabled = false;
    double topPadding = 0, bottomPadding = 0, leftPadding = 0, rightPadding = 0;
    // Every touch phase the view receives (after it moved the content).
    std::function<void(const TouchEvent&)> listener;
};

class ScrollView : public Container {
public:
    enum class Edge { Top, Bottom, Left, Right };

    ScrollView(Runtime& runtime, ScrollViewOptions options);

    Group& content() { return *content_; }
    void setScrollWidth(double w);
    void setScrollHeight(double h);

    void scrollTo(Edge edge, double timeMs = 400);
    // Offsets as content positions: (0, 0) shows the top-left, negative values scroll on.
    void scrollToPosition(double x, double y, double timeMs = 400);
    double contentX() const { return scroller_.x(); }
    double contentY() const { return scroller_.y(); }
    bool isScrolling() const { return scroller_.isMoving(); }

    void takeFocus(const TouchEvent& e);

private:
    bool onTouch(const TouchEvent& e);
    void updateRange();
    void placeContent();

    ScrollViewOptions options_;
    Scroller scroller_;
    std::shared_ptr<Group> content_;
    bool dragging_ = false;
};

}  // namespace tessel
