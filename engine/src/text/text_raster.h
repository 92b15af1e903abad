#pragma once
// Rendered texts: a white-on-transparent picture of a laid-out text, tinted when drawn, so a
// colour change never renders the text again. Rasters are shared by key (text, font, size, wrap
// width, alignment) and kept in a bounded cache, so an unchanged text is rendered once.
#include <SDL.h>

#include <memory>
#include <string>

#include "eng/text_layout.h"

namespace eng::detail {

struct TextRaster {
    SDL_Surface* surface = nullptr;  // ARGB8888, nullptr for an empty text
    TextRaster() = default;
    TextRaster(const TextRaster&) = delete;
    TextRaster& operator=(const TextRaster&) = delete;
    ~TextRaster();
};

std::string textKey(std::string_view text, const TextStyle& style);
// The cached raster for the key, rendered from the layout when missing.
std::shared_ptr<const TextRaster> rasterText(const std::string& key, const TextLayout& layout, const TextStyle& style);

} // namespace eng::detail
