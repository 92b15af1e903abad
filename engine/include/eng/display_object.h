#pragma once
// The display tree. Groups own their children (shared_ptr); everybody else keeps a weak_ptr
// and checks it, so a removed object is simply gone and never dangles.
//
// Coordinates: an object's (x, y) is where its anchor point sits in its parent. The anchor is a
// fraction of the object's own box, (0, 0) by default, so an object created at a position is placed
// by its top-left corner; scaling and rotation turn about the anchor. A group's box is its children's
// bounds; a group's anchor, when set with setReferencePoint, is a fixed point of its local space.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "eng/json.h"

namespace eng {

struct Color {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Color&) const = default;
};

struct Vec2 {
    float x = 0, y = 0;
};

struct Bounds {
    float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    float width() const { return xMax - xMin; }
    float height() const { return yMax - yMin; }
    bool contains(float x, float y) const { return x >= xMin && x <= xMax && y >= yMin && y <= yMax; }
    bool empty() const { return xMax <= xMin || yMax <= yMin; }
};

// 2D affine transform: [a c tx; b d ty].
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine operator*(const Affine& o) const;  // this after o
    Affine inverse() const;
};

// Properties a transition can animate.
enum class Prop { X, Y, XScale, YScale, Rotation, Alpha, Width, Height };

// What the renderer has to draw for an object; composite widgets built from groups report Group.
enum class DrawType { None, Group, Rect, RoundedRect, Circle, Image, Text, EmbossedText };

class Group;

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
public:
    virtual ~DisplayObject() = default;

    // "group", "image", "rect", "roundedRect", "circle", "text", "embossedText", or a widget's own name.
    virtual std::string kind() const = 0;
    virtual DrawType drawType() const { return DrawType::None; }
    bool isGroup() const { return drawType() == DrawType::Group; }

    float x = 0, y = 0;
    float xScale = 1, yScale = 1;
    float rotation = 0;  // degrees, clockwise on screen
    float alpha = 1;     // 0..1
    bool isVisible = true;
    bool isHitTestable = false;  // hit-testable even while invisible or fully transparent

    // Open fields the game attaches to an object (a tap area's "value", "params" ...).
    Json userData = Json::object();
    std::string name;

    // Size of the object's own box in local units; a group's is its content size.
    virtual float width() const { return 0; }
    virtual float height() const { return 0; }
    virtual void setWidth(float) {}
    virtual void setHeight(float) {}

    // Fill colour of a shape, colour of a text, tint of a picture (0-255 per channel).
    // Objects without a colour ignore it.
    virtual void setFillColor(Color color) { (void)color; }

    float get(Prop prop) const;
    void set(Prop prop, float value);

    // Anchor as a fraction of the box: (0,0) top-left, (0.5,0.5) centre.
    float anchorX() const { return anchorX_; }
    float anchorY() const { return anchorY_; }
    void setAnchor(float ax, float ay);
    // Moves the anchor but keeps the object where it is on screen (x and y change instead).
    void setReferencePoint(float ax, float ay);

    // The object's box in its own local coordinates (before its transform).
    virtual Bounds localBox() const { return {0, 0, width(), height()}; }
    // The point of the local box that (x, y) refers to.
    Vec2 pivot() const;

    Affine localTransform() const;
    Affine worldTransform() const;   // local to content space
    // Bounds in content space (axis-aligned around the transformed box).
    Bounds contentBounds() const;
    Vec2 localToContent(Vec2 p) const { return worldTransform().apply(p); }
    Vec2 contentToLocal(Vec2 p) const { return worldTransform().inverse().apply(p); }

    // Tree.
    std::shared_ptr<Group> parent() const { return parent_.lock(); }
    // Detaches the object from its parent; it is dropped once no one else holds it.
    void removeSelf();
    bool isRemoved() const { return removed_; }
    // True when this object and every ancestor are visible.
    bool isVisibleInTree() const;
    // Effective opacity including every ancestor.
    float worldAlpha() const;
    void toFront();
    void toBack();

    // Adds kind-specific facts (image path, text ...) to a display-tree dump.
    virtual void describe(Json& out) const { (void)out; }

    // Touch listeners are attached by the input module, which defines ListenerSlot;
    // the object only carries them.
    struct ListenerSlot;
    std::vector<std::shared_ptr<ListenerSlot>>& listenerSlots() { return listeners_; }

protected:
    friend class Group;
    std::weak_ptr<Group> parent_;
    bool removed_ = false;
    float anchorX_ = 0, anchorY_ = 0;
    std::optional<Vec2> groupPivot_;  // set for groups by setReferencePoint
    std::vector<std::shared_ptr<ListenerSlot>> listeners_;
};

class Group : public DisplayObject {
public:
    static std::shared_ptr<Group> create();
    std::string kind() const override { return "group"; }
    DrawType drawType() const override { return DrawType::Group; }

    // Appends the child on top (removing it from its old parent first); returns the child.
    std::shared_ptr<DisplayObject> insert(std::shared_ptr<DisplayObject> child);
    // Inserts at a position: 0 is the bottom.
    std::shared_ptr<DisplayObject> insert(size_t index, std::shared_ptr<DisplayObject> child);
    void remove(const std::shared_ptr<DisplayObject>& child);
    void removeAll();
    const std::vector<std::shared_ptr<DisplayObject>>& children() const { return children_; }
    size_t numChildren() const { return children_.size(); }
    size_t indexOf(const DisplayObject* child) const;

    Bounds localBox() const override;  // union of the children's bounds in this group's space
    float width() const override { return localBox().width(); }
    float height() const override { return localBox().height(); }

    // When set, the children are drawn only inside this rectangle of the group's own space
    // (on screen: the rectangle's axis-aligned bounds). A scroll view clips its content this way.
    std::optional<Bounds> clip;

protected:
    friend class DisplayObject;
    std::vector<std::shared_ptr<DisplayObject>> children_;
};

// A filled shape with an optional outline. The outline is centred on the shape's edge and is
// drawn only when strokeWidth > 0 and the stroke colour is not fully transparent.
class Shape : public DisplayObject {
public:
    Color fill{255, 255, 255, 255};
    Color stroke{0, 0, 0, 0};
    float strokeWidth = 0;

    void setFillColor(Color color) override { fill = color; }
    void setStrokeColor(Color color) { stroke = color; }
    void describe(Json& out) const override;
};

// A plain filled rectangle; also the invisible tap area of the game.
class RectShape : public Shape {
public:
    static std::shared_ptr<RectShape> create(float x, float y, float w, float h);
    std::string kind() const override { return "rect"; }
    DrawType drawType() const override { return DrawType::Rect; }
    float width() const override { return w_; }
    float height() const override { return h_; }
    void setWidth(float w) override { w_ = w; }
    void setHeight(float h) override { h_ = h; }

protected:
    float w_ = 0, h_ = 0;
};

// Colour as a JSON array [r, g, b, a] for dumps.
Json colorToJson(Color color);

// The root of everything on screen.
std::shared_ptr<Group> stage();

// Moves bounds through a transform (axis-aligned result).
Bounds transformBounds(const Affine& t, const Bounds& b);

} // namespace eng
