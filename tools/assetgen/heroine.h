#pragma once
// Lei, the flower girl the player raises. Phase 1 is a baby asleep in a bud; every later phase she is
// older, taller and carries what her chapter is about, up to the young woman of phase 11.
#include <cairo.h>

namespace assetgen {

inline constexpr int kPhases = 11;

// Draws Lei of the phase standing with her feet on (cx, footY), `height` units tall.
void drawHeroine(cairo_t* cr, int phase, double cx, double footY, double height);

// How tall Lei stands in the phase's puzzle picture, relative to the tallest (1.0 at phase 11).
double heroineStature(int phase);

}  // namespace assetgen
