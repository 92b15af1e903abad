/*
 * Builds rounded rectangles and circles, and adds their radius to the fill and stroke that
 * Shape::describe() reports.
 */
#include "eng/shapes.h"

namespace eng {

std::shared_ptr<RoundedRect> RoundedRect::create(float x, float y, float w, float h, float cornerRadius) {
    auto rect = std::make_shared<RoundedRect>();
    rect->x = x;
    rect->y = y;
    rect->w_ = w;
    rect->h_ = h;
    rect->cornerRadius = cornerRadius;
    return rect;
}

void RoundedRect::describe(Json& out) const {
    Shape::describe(out);
    out["cornerRadius"] = cornerRadius;
}

std::shared_ptr<Circle> Circle::create(float x, float y, float radius) {
    auto circle = std::make_shared<Circle>();
    circle->x = x;
    circle->y = y;
    circle->radius = radius;
    // Puts the pivot in the middle of the box, so x and y place the circle's centre, not a corner.
    circle->setAnchor(0.5f, 0.5f);
    return circle;
}

void Circle::describe(Json& out) const {
    Shape::describe(out);
    out["radius"] = radius;
}

} // namespace eng
