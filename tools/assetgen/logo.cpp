/*
 * Draws the title lettering over an arc of flowers, with hearts and sparkles on top, in a
 * coordinate system moved and scaled to the caller's place and then restored.
 */
#include "logo.h"

#include <cmath>

#include "paint.h"

namespace assetgen {

void drawLogo(cairo_t* cr, double cx, double cy, double scale) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, scale, scale);
    // a ribbon of flowers behind the title
    for (int i = 0; i < 9; ++i) {
        // The angles run from 1.1 to 1.9 pi, the upper half of a flat ellipse. The middle flower
        // (i = 4) sits at the top, at y = -90 + 30 = -60.
        const double a = M_PI * (1.1 + 0.1 * i);
        flower(cr, i % 6 + 1, std::cos(a) * 250, std::sin(a) * 90 + 30, 26, i * 30);
    }
    TextStyle title;
    title.px = 104;
    title.fill = hex(0xf27ea0);
    title.outline = pal::white;
    title.outlineWidth = 12;
    // a soft drop shadow first
    TextStyle shadow = title;
    shadow.fill = hex(0xc96a88, 0.35);
    shadow.outline = hex(0xc96a88, 0.35);
    text(cr, "月影花环", 4, 8, shadow);
    text(cr, "月影花环", 0, 0, title);
    TextStyle sub;
    sub.px = 40;
    sub.fill = hex(0x9b83d0);
    sub.outline = pal::white;
    sub.outlineWidth = 6;
    text(cr, "Bloomreap", 0, 86, sub);
    fillHeart(cr, -150, 86, 30, hex(0xff9fb8));
    fillHeart(cr, 150, 86, 30, hex(0xff9fb8));
    sparkle(cr, 230, -60, 18, hex(0xfff2a0));
    sparkle(cr, -235, -40, 12, hex(0xffffff));
    cairo_restore(cr);
}

}  // namespace assetgen
