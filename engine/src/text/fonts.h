#pragma once
// Open fonts, one per (face, pixel size), shared by layout and rasterisation.
#include <SDL_ttf.h>

#include <cstdint>

#include "eng/text_layout.h"

namespace eng::detail {

// The font at that size, or nullptr when no font file is found (reported once, naming the file).
TTF_Font* openFont(FontFace face, int pixelSize);
int fontPixelSize(float size);
// Changes whenever setFontDirectory invalidates what was measured and rendered before.
uint64_t fontGeneration();

} // namespace eng::detail
