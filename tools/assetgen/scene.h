#pragma once
// The garden as it looks in each of the eleven phases: dawn, summer, storm, snow, the full moon.
#include <cairo.h>

#include <string>

#include "paint.h"

namespace assetgen {

// Paints the phase's garden into the rectangle; the ground line sits at `groundY` (absolute).
// `moonlit`: the same garden on a silver night under the full moon (chapter 1's bud opens then).
void drawScene(cairo_t* cr, int phase, double x, double y, double w, double h, double groundY, bool moonlit = false);

// A soft clouded sky with scattered flowers, used behind menus (album, launch, field).
void drawPastelBackdrop(cairo_t* cr, double w, double h, unsigned seed);

// A soft cumulus of width about 1.7 s, its base near cy; body and shade colours for storm and night.
void cloud(cairo_t* cr, double cx, double cy, double s, double alpha);
// The chapter's name as the pictures print it: "第3章", and "终章" for the last one.
std::string chapterLabel(int phase);
void cloudTinted(cairo_t* cr, double cx, double cy, double s, double alpha, Rgb body, Rgb shade);
// The moon: a lit crescent (nothing drawn over its dark side) and the full moon of the last night.
void crescentMoon(cairo_t* cr, double mx, double my, double r);
void fullMoon(cairo_t* cr, double mx, double my, double r);
// The garden's butterflies, 小粉 among them: pink wings with the little round dot the story tells of.
void butterfly(cairo_t* cr, double cx, double cy, double s, double angleDeg);

}  // namespace assetgen
