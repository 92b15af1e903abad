/*
 * Turns a rounded rectangle into a polygon by stepping along four quarter circles, and picks how
 * finely to step from the radius in pixels.
 */
#include "graphics/shape_geometry.h"

#include <algorithm>
#include <cmath>

namespace eng::detail {

void roundedRectOutline(float x0, float y0, float x1, float y1, float radius, int perCorner, std::vector<Vec2>& out) {
    out.clear();
    // A larger radius would make neighbouring arcs overlap; a 100 by 40 box caps it at 20.
    radius = std::clamp(radius, 0.0f, std::min(x1 - x0, y1 - y0) / 2);
    const float pi = 3.14159265358979f;
    // Arc centres in drawing order with the angle each arc starts at (y grows downwards).
    const Vec2 centres[4] = {{x0 + radius, y0 + radius}, {x1 - radius, y0 + radius},
                             {x1 - radius, y1 - radius}, {x0 + radius, y1 - radius}};
    for (int corner = 0; corner < 4; ++corner) {
        float start = pi + corner * (pi / 2);
        for (int i = 0; i <= perCorner; ++i) {
            float angle = start + (pi / 2) * static_cast<float>(i) / static_cast<float>(perCorner);
            out.push_back({centres[corner].x + radius * std::cos(angle), centres[corner].y + radius * std::sin(angle)});
        }
    }
}

int segmentsPerCorner(float radiusPixels) {
    if (radiusPixels <= 0.5f) return 1;
    // Grows with the square root: 16 pixels give 6 segments, 100 give 15, and from 256 on it stays
    // at 24.
    return std::clamp(static_cast<int>(std::ceil(std::sqrt(radiusPixels) * 1.5f)), 2, 24);
}

} // namespace eng::detail
