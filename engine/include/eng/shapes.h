#pragma once
// Rounded rectangles and circles. Like RectShape they carry a fill colour and an optional outline.
#include <memory>

#include "eng/display_object.h"

namespace eng {

// A rectangle with rounded corners, placed by its top-left corner like RectShape.
// The radius is clamped to half the shorter side when drawn.
class RoundedRect : public RectShape {
public:
    static std::shared_ptr<RoundedRect> create(float x, float y, float w, float h, float cornerRadius);
    std::string kind() const override { return "roundedRect"; }
    DrawType drawType() const override { return DrawType::RoundedRect; }
    void describe(Json& out) const override;

    float cornerRadius = 0;
};

// A circle anchored at its centre: (x, y) is the centre. Width and height are the diameter;
// setting either changes the radius.
class Circle : public Shape {
public:
    static std::shared_ptr<Circle> create(float x, float y, float radius);
    std::string kind() const override { return "circle"; }
    DrawType drawType() const override { return DrawType::Circle; }
    float width() const override { return 2 * radius; }
    float height() const override { return 2 * radius; }
    void setWidth(float w) override { radius = w / 2; }
    void setHeight(float h) override { radius = h / 2; }
    void describe(Json& out) const override;

    float radius = 0;
};

} // namespace eng
