#pragma once
// Rendered texts: a picture of a laid-out text in its colour on a transparent background.
// Rasters are shared by key (text, font, size, wrap width, alignment, colour) and kept in a
// bounded cache, so an unchanged text is rendered once. The colour is part of the picture rather
// than a tint because the software renderer blits untinted pictures several times faster.
#include <SDL.h>

#include <memory>
#include <string>

#include "eng/display_object.h"
#include "eng/text_layout.h"

namespace eng::detail {

struct TextRaster {
    SDL_Surface* surface = nullptr;  // ARGB8888, nullptr for an empty text
    float scale = 1;                 // pixels per content unit
    // Where the picture's top-left pixel lies in the text's box, in pixels: the picture is cut
    // down to the inked part, so the blank margins of the line boxes cost nothing to draw.
    int left = 0, top = 0;
    TextRaster() = default;
    TextRaster(const TextRaster&) = delete;
    TextRaster& operator=(const TextRaster&) = delete;
    ~TextRaster();
};

// The key of a text's layout (everything but the colour).
std::string textKey(std::string_view text, const TextStyle& style);
// The cached raster of a layout in a colour (its alpha is ignored), rendered when missing, at
// `scale` pixels per content unit (the screen's scale, so a window's texts stay sharp).
std::shared_ptr<const TextRaster> rasterText(const std::string& layoutKey, const TextLayout& layout,
                                             const TextStyle& style, Color color, float scale = 1);

} // namespace eng::detail
