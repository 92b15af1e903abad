#pragma once
// The garden as it looks in each of the eleven phases: dawn, summer, storm, snow, the full moon.
#include <cairo.h>

namespace assetgen {

// Paints the phase's garden into the rectangle; the ground line sits at `groundY` (absolute).
void drawScene(cairo_t* cr, int phase, double x, double y, double w, double h, double groundY);

// A soft clouded sky with scattered flowers, used behind menus (album, launch, field).
void drawPastelBackdrop(cairo_t* cr, double w, double h, unsigned seed);

void cloud(cairo_t* cr, double cx, double cy, double s, double alpha);
void butterfly(cairo_t* cr, double cx, double cy, double s, double angleDeg);

}  // namespace assetgen
