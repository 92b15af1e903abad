#pragma once
// What Lei holds: each prop is drawn between her arms and her hands, so the fingers close over it.
#include <cairo.h>

#include "figure.h"

namespace assetgen::figure {

// Where her hands ended up and the way each forearm points (radians), in head units from her feet.
struct Hands {
    P left, right;
    double leftAngle = 0, rightAngle = 0;
    double size = 0.4;  // hand length
    double headY = 0;   // centre of her head
};

// Props behind her arms (before the arms are drawn).
void drawHeldBehind(cairo_t* cr, Held held, const Hands& h);
// Props in her hands (after the arms, before the hands).
void drawHeldFront(cairo_t* cr, Held held, const Hands& h);
// What sits above everything: the umbrella's canopy, the butterfly on her finger, the lantern's light.
void drawHeldOver(cairo_t* cr, Held held, const Hands& h);

// The bee 嗡嗡, her friend in the story (the butterfly 小粉 is the garden's butterfly of scene.h).
void drawBee(cairo_t* cr, double x, double y, double s, double angleDeg);
// The moon flower of the last night, opened beside her: its bloom stands 1.6 s above the ground.
void drawMoonFlower(cairo_t* cr, double x, double groundY, double s);

}  // namespace assetgen::figure
