/*
 * Draws rounded boxes pixel by pixel from a signed distance and keeps the pictures in one cache
 * for the whole process. A lookup either moves its entry to the front or draws a new picture, adds
 * it and drops entries from the back until the pixel total fits the budget. Pictures are handed
 * out as shared pointers, so one dropped from the cache lives on while a caller still holds it.
 */
#include "graphics/shape_raster.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <unordered_map>

namespace eng::detail {

ShapeRaster::~ShapeRaster() {
    if (surface) SDL_FreeSurface(surface);
}

namespace {

constexpr size_t kMaxPixelsPerShape = 2048 * 2048;
// The same number as 2048 * 2048, so one picture of the largest size fills the whole budget.
constexpr size_t kCachePixelBudget = 4u << 20;

struct KeyHash {
    size_t operator()(const ShapeKey& k) const {
        auto bits = [](float f) { return std::hash<float>{}(f); };
        auto color = [](Color c) { return static_cast<size_t>(c.r) | c.g << 8 | c.b << 16 | static_cast<size_t>(c.a) << 24; };
        size_t h = bits(k.width);
        for (size_t part : {bits(k.height), bits(k.radius), bits(k.strokeWidth), color(k.fill), color(k.stroke)})
            h ^= part + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return h;
    }
};

struct Cache {
    using Entry = std::pair<ShapeKey, std::shared_ptr<const ShapeRaster>>;
    // The index stores iterators into this list; splicing an entry to the front keeps them valid.
    std::list<Entry> order;  // front: most recently used
    std::unordered_map<ShapeKey, std::list<Entry>::iterator, KeyHash> index;
    size_t pixels = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

// Signed distance from a point to a rounded box centred at the origin (negative inside).
float roundedBoxDistance(float px, float py, float halfW, float halfH, float radius) {
    // Measures to the box shrunk by the radius, then takes the radius off again. For a 20 by 20
    // box with radius 4 the point (10, 0) gives qx 4 and qy -6, so 4 + 0 - 4 = 0: on the edge.
    float qx = std::fabs(px) - (halfW - radius), qy = std::fabs(py) - (halfH - radius);
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

std::shared_ptr<ShapeRaster> draw(const ShapeKey& key) {
    bool stroked = key.strokeWidth > 0 && key.stroke.a > 0;
    float half = stroked ? key.strokeWidth / 2 : 0;
    // Half the outline sticks out on each side: a width of 100 with a stroke of 3 needs 103
    // pixels.
    int w = static_cast<int>(std::ceil(key.width + 2 * half)), h = static_cast<int>(std::ceil(key.height + 2 * half));
    if (w <= 0 || h <= 0 || static_cast<size_t>(w) * h > kMaxPixelsPerShape) return nullptr;
    auto raster = std::make_shared<ShapeRaster>();
    raster->surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!raster->surface) return nullptr;
    raster->left = -half;
    raster->top = -half;

    const float halfW = key.width / 2, halfH = key.height / 2;
    const float radius = std::clamp(key.radius, 0.0f, std::min(halfW, halfH));
    const float fa = key.fill.a / 255.0f, sa = key.stroke.a / 255.0f;
    bool opaque = true;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(raster->surface->pixels) + y * raster->surface->pitch);
        // Samples at the pixel's centre, with the shape's centre as the origin.
        float py = raster->top + y + 0.5f - halfH;
        for (int x = 0; x < w; ++x) {
            float px = raster->left + x + 0.5f - halfW;
            float d = roundedBoxDistance(px, py, halfW, halfH, radius);
            // Coverage of the pixel by the fill and by the outline (centred on the edge).
            float fill = std::clamp(0.5f - d, 0.0f, 1.0f) * fa;
            float line = stroked ? std::clamp(half + 0.5f - std::fabs(d), 0.0f, 1.0f) * sa : 0.0f;
            // The outline lies over the fill: a line of 0.5 over a full fill gives alpha 1 and an
            // even mix. Dividing by alpha below leaves the colours unpremultiplied.
            float alpha = line + fill * (1 - line);
            float r = 0, g = 0, b = 0;
            if (alpha > 0) {
                r = (key.stroke.r * line + key.fill.r * fill * (1 - line)) / alpha;
                g = (key.stroke.g * line + key.fill.g * fill * (1 - line)) / alpha;
                b = (key.stroke.b * line + key.fill.b * fill * (1 - line)) / alpha;
            }
            auto a8 = static_cast<uint32_t>(std::lround(alpha * 255));
            if (a8 < 255) opaque = false;
            row[x] = a8 << 24 | static_cast<uint32_t>(std::lround(r)) << 16 | static_cast<uint32_t>(std::lround(g)) << 8 |
                     static_cast<uint32_t>(std::lround(b));
        }
    }
    raster->opaque = opaque;
    return raster;
}

} // namespace

std::shared_ptr<const ShapeRaster> shapeRaster(const ShapeKey& key) {
    Cache& c = cache();
    if (auto it = c.index.find(key); it != c.index.end()) {
        c.order.splice(c.order.begin(), c.order, it->second);
        return it->second->second;
    }
    // A shape that cannot be drawn is not remembered, so the next call for it tries again.
    std::shared_ptr<const ShapeRaster> raster = draw(key);
    if (!raster) return nullptr;
    c.order.emplace_front(key, raster);
    c.index[key] = c.order.begin();
    c.pixels += static_cast<size_t>(raster->surface->w) * raster->surface->h;
    while (c.pixels > kCachePixelBudget && c.order.size() > 1) {
        const auto& last = c.order.back();
        // Size and key are read through the last entry, so it is popped only after both are used.
        c.pixels -= static_cast<size_t>(last.second->surface->w) * last.second->surface->h;
        c.index.erase(last.first);
        c.order.pop_back();
    }
    return raster;
}

} // namespace eng::detail
