/*
 * Owns the children in draw order and keeps each child's raw parent pointer in step with that
 * list. Joining goes through insert, which first takes the object out of its old parent; leaving
 * clears the pointer. Bounds are not stored but gathered from the children on each call, while a
 * container answers with its fixed box instead.
 */
#include "display/Group.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace tessel {

Group::~Group() {
    // A child may outlive the group through another shared_ptr, and its parent pointer would then
    // dangle.
    for (auto& c : children_) c->parent_ = nullptr;
}

void Group::insert(std::shared_ptr<DisplayObject> obj, int index) {
    if (!obj) throw std::invalid_argument("Group::insert: null object");
    // Walks from this group up to the root. A cycle would make every walk up the parents endless
    // and leave the objects owning each other.
    for (const DisplayObject* p = this; p; p = p->parent()) {
        if (p == obj.get()) throw std::invalid_argument("Group::insert: an object cannot be inserted into itself or its own child");
    }
    // Our own obj keeps the child alive through the removal. The index counts after it: with A, B,
    // C here, inserting A at 2 gives B, C, A.
    if (obj->parent_) obj->parent_->remove(*obj);
    obj->parent_ = this;
    auto n = static_cast<int>(children_.size());
    if (index < 0 || index > n) index = n;
    children_.insert(children_.begin() + index, std::move(obj));
    invalidate();
}

std::shared_ptr<DisplayObject> Group::remove(DisplayObject& child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
    if (it == children_.end()) return nullptr;
    // Taken out before the erase, so the child survives until the caller drops the returned
    // pointer.
    auto obj = std::move(*it);
    children_.erase(it);
    obj->parent_ = nullptr;
    invalidate();
    return obj;
}

void Group::removeAll() {
    auto old = std::move(children_);
    children_.clear();
    for (auto& c : old) c->parent_ = nullptr;
    invalidate();
    // `old` goes here, after the group is consistent again.
}

int Group::indexOf(const DisplayObject& child) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == &child) return static_cast<int>(i);
    return -1;
}

void Group::moveToFront(DisplayObject& child) {
    int i = indexOf(child);
    if (i < 0) return;
    auto obj = std::move(children_[static_cast<std::size_t>(i)]);
    children_.erase(children_.begin() + i);
    children_.push_back(std::move(obj));
    invalidate();
}

void Group::moveToBack(DisplayObject& child) {
    int i = indexOf(child);
    if (i < 0) return;
    auto obj = std::move(children_[static_cast<std::size_t>(i)]);
    children_.erase(children_.begin() + i);
    children_.insert(children_.begin(), std::move(obj));
    invalidate();
}

Bounds Group::localBounds() const {
    // An empty group is a zero box at its origin; without this the inverted starting limits would
    // be returned.
    if (children_.empty()) return {};
    Bounds out{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
               std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
    for (auto& c : children_) {
        // Nested groups recurse here, and hidden children count as well. A 10x10 rect with the
        // default anchor at x = 20 covers 15 to 25.
        Bounds b = c->localBounds();
        Affine m = c->localTransform();
        double xs[4] = {b.xMin, b.xMax, b.xMax, b.xMin};
        double ys[4] = {b.yMin, b.yMin, b.yMax, b.yMax};
        for (int i = 0; i < 4; ++i) {
            double px = m.xx * xs[i] + m.xy * ys[i] + m.x0;
            double py = m.yx * xs[i] + m.yy * ys[i] + m.y0;
            out.xMin = std::min(out.xMin, px);
            out.yMin = std::min(out.yMin, py);
            out.xMax = std::max(out.xMax, px);
            out.yMax = std::max(out.yMax, py);
        }
    }
    return out;
}

double Group::width() const { return localBounds().width(); }
double Group::height() const { return localBounds().height(); }

void Container::setSize(double w, double h) {
    w_ = w;
    h_ = h;
    invalidate();
}

Bounds Container::localBounds() const {
    // Children play no part: a 100x50 box with the default anchor is (-50,-25)-(50,25) even when
    // empty.
    return {-anchorX() * w_, -anchorY() * h_, (1 - anchorX()) * w_, (1 - anchorY()) * h_};
}

}  // namespace tessel
