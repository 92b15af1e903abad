#pragma once
#include <cairo.h>

namespace assetgen {

// The game's title, "月影花环" over "Bloomreap", centred on (cx, cy); `scale` 1 is 560 units wide.
void drawLogo(cairo_t* cr, double cx, double cy, double scale);

}  // namespace assetgen
