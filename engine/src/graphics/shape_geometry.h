#pragma once
// Outlines of the drawable shapes as convex polygons in local coordinates.
#include <vector>

#include "eng/display_object.h"

namespace eng::detail {

// A rounded rectangle's outline, clockwise on screen from the top-left arc. `perCorner` segments
// per arc (a radius of 0 gives four distinct corners, each repeated). Every call with the same
// `perCorner` yields the same number of points, so an outer and an inner outline pair up.
void roundedRectOutline(float x0, float y0, float x1, float y1, float radius, int perCorner, std::vector<Vec2>& out);

// Segments per quarter circle for a radius of this many pixels.
int segmentsPerCorner(float radiusPixels);

} // namespace eng::detail
