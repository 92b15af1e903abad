/*
 * Keeps the tree of things on screen and the geometry that places them. A Group owns its children
 * through shared pointers and each child points back weakly, so insert(), remove() and removeAll()
 * have to keep both sides and the removed mark in step. World positions are worked out on demand:
 * pivot() feeds localTransform(), worldTransform() multiplies those up through the parents, and
 * contentBounds() carries localBox() through the result.
 */
#include "eng/display_object.h"

#include <algorithm>
#include <cmath>

namespace eng {

// The product applies o first and this transform second, so the order of the factors matters: a
// parent stands on the left of its child.
Affine Affine::operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
            a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

Affine Affine::inverse() const {
    float det = a * d - b * c;
    // A scale of 0 flattens the object and leaves nothing to invert. The all-zero transform sends
    // each point to (0, 0) and avoids dividing by zero.
    if (std::fabs(det) < 1e-12f) return {0, 0, 0, 0, 0, 0};
    float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Bounds transformBounds(const Affine& t, const Bounds& b) {
    // All four corners are needed, since after a turn any of them may be the outermost: a box 10
    // wide and 4 high turned by 90 degrees is 4 wide and 10 high.
    Vec2 corners[4] = {t.apply({b.xMin, b.yMin}), t.apply({b.xMax, b.yMin}), t.apply({b.xMin, b.yMax}),
                       t.apply({b.xMax, b.yMax})};
    Bounds out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const Vec2& p : corners) {
        out.xMin = std::min(out.xMin, p.x);
        out.yMin = std::min(out.yMin, p.y);
        out.xMax = std::max(out.xMax, p.x);
        out.yMax = std::max(out.yMax, p.y);
    }
    return out;
}

float DisplayObject::get(Prop prop) const {
    switch (prop) {
    case Prop::X: return x;
    case Prop::Y: return y;
    case Prop::XScale: return xScale;
    case Prop::YScale: return yScale;
    case Prop::Rotation: return rotation;
    case Prop::Alpha: return alpha;
    case Prop::Width: return width();
    case Prop::Height: return height();
    }
    return 0;
}

void DisplayObject::set(Prop prop, float value) {
    switch (prop) {
    case Prop::X: x = value; break;
    case Prop::Y: y = value; break;
    case Prop::XScale: xScale = value; break;
    case Prop::YScale: yScale = value; break;
    case Prop::Rotation: rotation = value; break;
    case Prop::Alpha: alpha = std::clamp(value, 0.0f, 1.0f); break;
    case Prop::Width: setWidth(value); break;
    case Prop::Height: setHeight(value); break;
    }
}

void DisplayObject::setAnchor(float ax, float ay) {
    anchorX_ = ax;
    anchorY_ = ay;
    // Once a group has a pivot it is a fixed point, not a share of the box, so it is worked out
    // again from the children's present box. Children added later do not move it.
    if (groupPivot_) {
        Bounds box = localBox();
        groupPivot_ = Vec2{box.xMin + ax * box.width(), box.yMin + ay * box.height()};
    }
}

Vec2 DisplayObject::pivot() const {
    if (groupPivot_) return *groupPivot_;
    // Without a reference point a group turns and scales about its own origin, wherever its
    // children lie.
    if (isGroup()) return {0, 0};
    Bounds box = localBox();
    return {box.xMin + anchorX_ * box.width(), box.yMin + anchorY_ * box.height()};
}

void DisplayObject::setReferencePoint(float ax, float ay) {
    // Where the new pivot is now, in the parent's space, becomes the new (x, y).
    Bounds box = localBox();
    Vec2 newPivot{box.xMin + ax * box.width(), box.yMin + ay * box.height()};
    // Must come before the anchor changes, as localTransform() still needs the old pivot. For a
    // box from 0 to 100 with its pivot at 0 and x = 10, unscaled and unturned, ax = 0.5 gives a
    // pivot at 50 and x = 60: the picture stays where it was.
    Vec2 inParent = localTransform().apply(newPivot);
    anchorX_ = ax;
    anchorY_ = ay;
    if (isGroup()) groupPivot_ = newPivot;
    x = inParent.x;
    y = inParent.y;
}

Affine DisplayObject::localTransform() const {
    float radians = rotation * 3.14159265358979f / 180.0f;
    float cs = std::cos(radians), sn = std::sin(radians);
    Vec2 p = pivot();
    // translate(x,y) * rotate * scale * translate(-pivot)
    Affine t{cs * xScale, sn * xScale, -sn * yScale, cs * yScale, 0, 0};
    // This offset makes the pivot land on (x, y) whatever the scale and rotation: x = 100, xScale
    // = 2 and a pivot at 50 without rotation give tx = 0, and 2 * 50 + 0 = 100.
    t.tx = x - (t.a * p.x + t.c * p.y);
    t.ty = y - (t.b * p.x + t.d * p.y);
    return t;
}

Affine DisplayObject::worldTransform() const {
    Affine t = localTransform();
    for (auto p = parent(); p; p = p->parent()) t = p->localTransform() * t;
    return t;
}

Bounds DisplayObject::contentBounds() const { return transformBounds(worldTransform(), localBox()); }

void DisplayObject::removeSelf() {
    if (auto p = parent()) {
        p->remove(shared_from_this());
    }
    // Also marks an object that had no parent; inserting it into a group clears the mark.
    removed_ = true;
}

bool DisplayObject::isVisibleInTree() const {
    for (const DisplayObject* o = this; o; ) {
        if (!o->isVisible) return false;
        auto p = o->parent_.lock();
        o = p.get();
    }
    return true;
}

float DisplayObject::worldAlpha() const {
    float a = alpha;
    for (auto p = parent(); p; p = p->parent()) a *= p->alpha;
    return a;
}

void DisplayObject::toFront() {
    // Inserting into the group it is already in moves the object to the end of the children, which
    // is drawn last.
    if (auto p = parent()) p->insert(shared_from_this());
}

void DisplayObject::toBack() {
    if (auto p = parent()) p->insert(0, shared_from_this());
}

std::shared_ptr<Group> Group::create() { return std::make_shared<Group>(); }

std::shared_ptr<DisplayObject> Group::insert(std::shared_ptr<DisplayObject> child) {
    return insert(children_.size(), std::move(child));
}

std::shared_ptr<DisplayObject> Group::insert(size_t index, std::shared_ptr<DisplayObject> child) {
    // A null child, or the group itself, is handed back without being inserted.
    if (!child || child.get() == this) return child;
    if (auto old = child->parent()) {
        auto& siblings = old->children_;
        auto it = std::find(siblings.begin(), siblings.end(), child);
        if (it != siblings.end()) {
            size_t oldIndex = static_cast<size_t>(it - siblings.begin());
            siblings.erase(it);
            // The erase shifted the later siblings down by one. Moving A to index 2 in A, B, C
            // means "before C", which is index 1 once A is out: B, A, C.
            if (old.get() == this && oldIndex < index) index -= 1;
        }
    }
    index = std::min(index, children_.size());
    children_.insert(children_.begin() + static_cast<long>(index), child);
    // The group itself must be held by a shared_ptr, as create() gives it, or shared_from_this()
    // throws.
    child->parent_ = std::static_pointer_cast<Group>(shared_from_this());
    child->removed_ = false;
    return child;
}

void Group::remove(const std::shared_ptr<DisplayObject>& child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    (*it)->parent_.reset();
    (*it)->removed_ = true;
    children_.erase(it);
}

void Group::removeAll() {
    // The game may still hold some of these children, so each is cut off from the group before the
    // list is emptied.
    for (auto& child : children_) {
        child->parent_.reset();
        child->removed_ = true;
    }
    children_.clear();
}

size_t Group::indexOf(const DisplayObject* child) const {
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) return i;
    // The number of children, which is no valid index, means not found.
    return children_.size();
}

Bounds Group::localBox() const {
    bool any = false;
    Bounds out{};
    for (const auto& child : children_) {
        Bounds b = transformBounds(child->localTransform(), child->localBox());
        // The first child's box starts the union. Starting from the zero box would pull in the
        // origin: a lone child from 50 to 60 would give 0 to 60. An empty group keeps the zero
        // box.
        if (!any) {
            out = b;
            any = true;
        } else {
            out.xMin = std::min(out.xMin, b.xMin);
            out.yMin = std::min(out.yMin, b.yMin);
            out.xMax = std::max(out.xMax, b.xMax);
            out.yMax = std::max(out.yMax, b.yMax);
        }
    }
    return out;
}

std::shared_ptr<RectShape> RectShape::create(float x, float y, float w, float h) {
    auto rect = std::make_shared<RectShape>();
    rect->x = x;
    rect->y = y;
    rect->w_ = w;
    rect->h_ = h;
    return rect;
}

Json colorToJson(Color color) { return Json::array({color.r, color.g, color.b, color.a}); }

void Shape::describe(Json& out) const {
    out["fill"] = colorToJson(fill);
    if (strokeWidth > 0 && stroke.a > 0) {
        out["stroke"] = colorToJson(stroke);
        out["strokeWidth"] = strokeWidth;
    }
}

std::shared_ptr<Group> stage() {
    // Never destroyed, like the engine's other singletons.
    static auto* root = new std::shared_ptr<Group>(Group::create());
    return *root;
}

} // namespace eng
