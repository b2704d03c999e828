#pragma once
#include <functional>

namespace tessel {

class DisplayObject;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// Positions are in content units of the stage.
struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    double x = 0, y = 0;            // where the finger is now
    double xStart = 0, yStart = 0;  // where it went down
    int id = 0;                     // finger id; stable for one touch from began to ended
    double timeMs = 0;
    DisplayObject* target = nullptr;  // the object whose listener is being called
};

struct TapEvent {
    double x = 0, y = 0;
    int numTaps = 1;
    DisplayObject* target = nullptr;
};

// A listener answers true when it handled the event; dispatch then stops.
using TouchListener = std::function<bool(const TouchEvent&)>;
using TapListener = std::function<bool(const TapEvent&)>;

struct Bounds {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    double width() const { return xMax - xMin; }
    double height() const { return yMax - yMin; }
    bool contains(double x, double y) const { return x >= xMin && x <= xMax && y >= yMin && y <= yMax; }
};

}  // namespace tessel
