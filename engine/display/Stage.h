#pragma once
// The stage: the root of the display tree, the content area it is laid out in, and the touch
// dispatcher. The content area (content units) is letterboxed into the screen's pixels,
// centred; `scale` is pixels per content unit.
#include <map>
#include <memory>

#include "display/Group.h"
#include "display/Transition.h"

namespace tessel {

class Runtime;

struct ContentArea {
    double width = 320, height = 480;    // content units
    int pixelWidth = 640, pixelHeight = 960;
    double scale() const;                // pixels per unit (letterbox: the smaller fit)
    double offsetX() const;              // pixels from the screen's left edge to the content's
    double offsetY() const;
};

struct RawTouch {
    int id = 0;  // finger
    TouchPhase phase = TouchPhase::Began;
    double px = 0, py = 0;  // screen pixels
};

class Stage {
public:
    Stage(Runtime& runtime, ContentArea area, Directories dirs);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    Group& root() { return *root_; }
    const ContentArea& area() const { return area_; }
    const Directories& directories() const { return dirs_; }
    Runtime& runtime() { return runtime_; }
    // The tweens of this stage's objects.
    Transitions& transitions() { return transitions_; }
    double contentWidth() const { return area_.width; }
    double contentHeight() const { return area_.height; }

    // Touch input in screen pixels (platforms) or content units (tests, the driver).
    void touch(const RawTouch& t);
    void touchContent(int id, TouchPhase phase, double x, double y);
    // A whole tap at a content point: began + ended, plus the tap event.
    void tapContent(double x, double y);

    // While an object has the focus of a touch id, it receives that touch's phases directly.
    void setFocus(DisplayObject* obj, int touchId = 0);
    void clearFocus(int touchId = 0);
    DisplayObject* focus(int touchId = 0) const;
    void setMultitouch(bool on) { multitouch_ = on; }

    // Topmost object that would receive a touch at a content point (visible, in bounds, with a
    // touch or tap listener, or hit-testable), or null.
    DisplayObject* hitTest(double x, double y) const;

    // A change to draw: asks the runtime for a redraw (platforms redraw only on change).
    void markDirty();
    // True while something animates by itself (a playing sprite); never while the app is suspended.
    bool isAnimating() const;

private:
    Runtime& runtime_;
    ContentArea area_;
    Directories dirs_;
    std::shared_ptr<Group> root_;
    Transitions transitions_;
    struct TouchTrack;
    std::map<int, std::unique_ptr<TouchTrack>> tracks_;
    std::map<int, std::weak_ptr<DisplayObject>> focus_;
    bool multitouch_ = false;
    // The last tap, to count double taps.
    double lastTapMs_ = -1e18, lastTapX_ = 0, lastTapY_ = 0;
    int tapCount_ = 0;
};

}  // namespace tessel
