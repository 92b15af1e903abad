#pragma once
// Rectangles, rounded rectangles and circles drawn once into antialiased pictures in their colours
// and then blitted like images. The software renderer fills triangles slowly and without
// antialiasing; a cached picture is both faster and smoother, and it rotates like an image.
#include <SDL.h>

#include <cstddef>
#include <memory>

#include "eng/display_object.h"

namespace eng::detail {

struct ShapeKey {
    float width = 0, height = 0, radius = 0, strokeWidth = 0;
    Color fill, stroke;
    bool operator==(const ShapeKey&) const = default;
};

struct ShapeRaster {
    SDL_Surface* surface = nullptr;  // ARGB8888
    float left = 0, top = 0;         // local position of the picture's top-left corner
    bool opaque = false;             // every pixel fully covered and opaque
    ShapeRaster() = default;
    ShapeRaster(const ShapeRaster&) = delete;
    ShapeRaster& operator=(const ShapeRaster&) = delete;
    ~ShapeRaster();
};

// The cached picture of a shape, nullptr when it is too large to keep as a picture.
std::shared_ptr<const ShapeRaster> shapeRaster(const ShapeKey& key);

} // namespace eng::detail
