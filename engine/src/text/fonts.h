#pragma once
// Open fonts, one per face, shared by layout and rasterisation.
#include <SDL_ttf.h>

#include <cstdint>

#include "eng/text_layout.h"

namespace eng::detail {

// The font at that size, or nullptr when no font file is found (reported once, naming the file).
// Each face is opened once and set to the size of the latest call: use the font before asking
// for another size.
TTF_Font* openFont(FontFace face, int pixelSize);
int fontPixelSize(float size);
// Changes whenever setFontDirectory invalidates what was measured and rendered before.
uint64_t fontGeneration();

} // namespace eng::detail
