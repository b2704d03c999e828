#pragma once
// A group positions its children relative to its own origin (its anchor is not applied: a
// group's origin is where (x, y) puts it). Children are drawn in order, the last on top.
#include <memory>
#include <vector>

#include "display/DisplayObject.h"

namespace tessel {

class Group : public DisplayObject {
public:
    Group() = default;
    ~Group() override;

    // Creates a child on top of the others and returns it (owned by this group).
    template <class T, class... Args>
    T& add(Args&&... args) {
        auto obj = std::make_shared<T>(std::forward<Args>(args)...);
        T& ref = *obj;
        insert(std::move(obj));
        return ref;
    }
    // Moves obj into this group (out of its previous parent) at index (end when negative).
    void insert(std::shared_ptr<DisplayObject> obj, int index = -1);
    // Detaches and returns the child, or null when it is not a child of this group.
    std::shared_ptr<DisplayObject> remove(DisplayObject& child);
    void removeAll();

    int numChildren() const { return static_cast<int>(children_.size()); }
    DisplayObject& child(int i) const { return *children_.at(static_cast<std::size_t>(i)); }
    const std::vector<std::shared_ptr<DisplayObject>>& children() const { return children_; }
    int indexOf(const DisplayObject& child) const;
    void moveToFront(DisplayObject& child);
    void moveToBack(DisplayObject& child);

    double width() const override;
    double height() const override;
    Bounds localBounds() const override;  // union of the children's bounds in group coordinates
    Kind kind() const override { return Kind::Group; }

    // Set on the stage's root group only.
    Stage* ownerStage = nullptr;

private:
    std::vector<std::shared_ptr<DisplayObject>> children_;
};

// A group that clips its children to a width x height box (anchor applied to the box).
class Container : public Group {
public:
    Container(double w, double h) : w_(w), h_(h) {}
    double width() const override { return w_; }
    double height() const override { return h_; }
    void setSize(double w, double h) override;
    Bounds localBounds() const override;
    Kind kind() const override { return Kind::Container; }

private:
    double w_, h_;
};

}  // namespace tessel
