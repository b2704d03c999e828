#pragma once
// The display tree. A group owns its children (shared_ptr held only by the parent); everyone
// else keeps a std::weak_ptr (see weak()) and finds the object gone once it is removed.
//
// Position (x, y) is where the object's anchor point sits in its parent's coordinates; the
// anchor is a fraction of the object's own size (0.5, 0.5 = centre, the default). Rotation is
// in degrees, clockwise. Objects that are invisible or fully transparent receive no touches
// unless isHitTestable is set.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Lifetime.h"
#include "core/Signal.h"
#include "display/Events.h"
#include "display/Paint.h"

namespace tessel {

class Group;
class Stage;

struct Mask {
    std::string file;  // grey picture: white shows, black hides; outside the picture hides
    BaseDir baseDir = BaseDir::Resource;
    double xScale = 1, yScale = 1;
    double x = 0, y = 0;  // offset of the mask's centre from the object's anchor
};

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
public:
    DisplayObject() = default;
    virtual ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    // Geometry
    double x() const { return x_; }
    double y() const { return y_; }
    void setX(double v);
    void setY(double v);
    void setPosition(double x, double y);
    double anchorX() const { return anchorX_; }
    double anchorY() const { return anchorY_; }
    void setAnchor(double ax, double ay);
    double xScale() const { return xScale_; }
    double yScale() const { return yScale_; }
    void setScale(double sx, double sy);
    void setXScale(double s) { setScale(s, yScale_); }
    void setYScale(double s) { setScale(xScale_, s); }
    double rotation() const { return rotation_; }
    void setRotation(double degrees);
    double alpha() const { return alpha_; }
    void setAlpha(double a);
    bool isVisible() const { return visible_; }
    void setVisible(bool v);
    bool isHitTestable() const { return hitTestable_; }
    void setHitTestable(bool v) { hitTestable_ = v; }

    // Own (unscaled) size in local units. Groups report the extent of their children.
    virtual double width() const = 0;
    virtual double height() const = 0;
    // Shapes, images and containers resize; groups and texts ignore it unless stated.
    virtual void setSize(double w, double h);

    // Local bounds before the object's own transform (anchor applied): for a 10x10 rect with
    // the default anchor, (-5,-5)-(5,5).
    virtual Bounds localBounds() const;
    // Axis-aligned bounds in content (stage) coordinates.
    Bounds contentBounds() const;
    void localToContent(double& x, double& y) const;
    void contentToLocal(double& x, double& y) const;

    std::string id;
    // Free-form name the automation driver can also find the object by.
    std::string name;

    // Tree
    Group* parent() const { return parent_; }
    Stage* stage() const;            // the stage this object is on, or null
    void removeSelf();               // detaches from the parent; the object dies with the last owner
    void toFront();
    void toBack();

    // Touch. Listeners run topmost object first; an object with touch focus gets every phase
    // of that touch directly.
    ListenerId addTouchListener(TouchListener fn);
    ListenerId addTapListener(TapListener fn);
    void removeListener(ListenerId id);
    bool hasTouchListeners() const { return !touch_.empty(); }
    bool hasTapListeners() const { return !tap_.empty(); }
    bool dispatchTouch(const TouchEvent& e);
    bool dispatchTap(const TapEvent& e);

    void setMask(std::optional<Mask> m);
    const std::optional<Mask>& mask() const { return mask_; }

    // Drawn once into a picture of its own at its turn and scale, then laid on whole pixels
    // wherever it moves and faded as a whole: for a panel that slides or fades but does not
    // change inside. The picture is drawn again when anything in it changes. Not for masked
    // objects (drawn as usual).
    void setCachedAsLayer(bool on);
    bool isCachedAsLayer() const { return cachedAsLayer_; }
    // For an object about to be shown (hidden itself or under a hidden group): between frames the
    // renderer draws a layer's picture, a plain group's faded picture (a scene about to fade in),
    // or reads an image's, sprite's or text's pictures, and keeps them while this is on, so the
    // frame that shows it only lays them. Changes no pixel.
    void setLayerDrawnAhead(bool on) { layerDrawnAhead_ = on; }
    bool isLayerDrawnAhead() const { return layerDrawnAhead_; }

    // Timers and tweens bound to this lifetime end when the object is destroyed.
    const Lifetime& lifetime() const { return lifetime_; }

    template <class T = DisplayObject>
    std::weak_ptr<T> weak() {
        return std::static_pointer_cast<T>(shared_from_this());
    }
    template <class T = DisplayObject>
    std::shared_ptr<T> shared() {
        return std::static_pointer_cast<T>(shared_from_this());
    }

    // Marks the tree as changed so the next frame is drawn.
    void invalidate();
    // Monotonic counter bumped by every change; renderers may use it to cache.
    unsigned long long revision() const { return revision_; }

    // The 2x3 affine transform of this object relative to its parent (anchor, scale, rotation).
    struct Affine {
        double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
    };
    Affine localTransform() const;
    Affine contentTransform() const;  // composed up to the stage

    // For the renderer: which concrete kind this is.
    enum class Kind { Group, Rect, Circle, Line, Text, Image, Sprite, Container };
    virtual Kind kind() const = 0;

private:
    friend class Group;
    Group* parent_ = nullptr;
    double x_ = 0, y_ = 0, anchorX_ = 0.5, anchorY_ = 0.5;
    double xScale_ = 1, yScale_ = 1, rotation_ = 0, alpha_ = 1;
    bool visible_ = true, hitTestable_ = false, cachedAsLayer_ = false, layerDrawnAhead_ = false;
    std::optional<Mask> mask_;
    ConsumableSignal<const TouchEvent&> touch_;
    ConsumableSignal<const TapEvent&> tap_;
    Lifetime lifetime_;
    unsigned long long revision_ = 0;
};

}  // namespace tessel
