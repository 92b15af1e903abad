/*
 * Turns colours, shapes, flowers, text and interface pieces into cairo drawing calls. The Path
 * functions only add an outline to the current path, and the caller fills or strokes it; the
 * painting functions build on them and use the path up. Gradients follow one pattern: create, set
 * as source, fill, release. Text is measured and drawn through the same Pango layout builder, so
 * both agree on font and wrapping. Several painters leave line width, cap, join and source colour
 * changed on the context, so a caller that depends on those must set them again or save and
 * restore.
 */
#include "paint.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace assetgen {

// Splits 0xRRGGBB into channels from 0 to 1: 0xf27ea0 gives 242/255, 126/255 and 160/255, about
// 0.95, 0.49 and 0.63. Bits above the lowest 24 are ignored, so opacity comes only from alpha.
Rgb hex(uint32_t rgb, double alpha) {
    return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, alpha};
}

// Linear blend in which t = 0 gives a and t = 1 gives b, alpha included. t is not clamped, so
// values outside that range extrapolate.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgb withAlpha(Rgb c, double alpha) {
    c.a = alpha;
    return c;
}

void setColor(cairo_t* cr, Rgb c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// The same starting state gives the same sequence, which keeps drawings repeatable. The state must
// not be zero: shifts and xors of zero stay zero for good.
uint32_t Rng::nextU32() {
    // xorshift32
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Keeps the upper 24 bits and divides by 2^24, so the result is at least 0 and stays below 1; the
// largest is 16777215 / 16777216.
double Rng::next() { return (nextU32() >> 8) / 16777216.0; }

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Limits the radius to half the shorter side so the corner arcs cannot overlap: a 100 by 20
    // box with r = 18 gets r = 10 and rounded ends.
    r = std::min({r, w / 2, h / 2});
    // Starts a separate sub-path, so no line is drawn from an earlier point to the first corner.
    // The straight sides come from cairo_arc, which joins each arc to the end of the one before.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

// Builds the outline from the bottom tip, up the left lobe to the notch and down the right side as
// its mirror image. With s as half the width, the tip lies 0.95 s below cy and the notch 0.55 s
// above it.
void heartPath(cairo_t* cr, double cx, double cy, double width) {
    const double s = width / 2;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, cx, cy + s * 0.95);
    cairo_curve_to(cr, cx - s * 0.25, cy + s * 0.65, cx - s * 1.0, cy + s * 0.2, cx - s * 1.0, cy - s * 0.3);
    cairo_curve_to(cr, cx - s * 1.0, cy - s * 0.85, cx - s * 0.35, cy - s * 1.05, cx, cy - s * 0.55);
    cairo_curve_to(cr, cx + s * 0.35, cy - s * 1.05, cx + s * 1.0, cy - s * 0.85, cx + s * 1.0, cy - s * 0.3);
    cairo_curve_to(cr, cx + s * 1.0, cy + s * 0.2, cx + s * 0.25, cy + s * 0.65, cx, cy + s * 0.95);
    cairo_close_path(cr);
}

void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double rotationDeg) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        // Taking off 90 degrees puts the first tip straight up. Tips and inner corners alternate,
        // so a five-pointed star turns 36 degrees per step over ten corners.
        const double a = (rotationDeg - 90) * M_PI / 180 + i * M_PI / points;
        const double r = (i % 2 == 0) ? outer : inner;
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

// The circle is added under the scaled matrix, which is then restored, so a later stroke keeps an
// even width instead of being stretched. Both radii must be non-zero, because cairo rejects a
// scale of zero.
void ellipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

void fillHeart(cairo_t* cr, double cx, double cy, double width, Rgb fill, bool shine) {
    heartPath(cr, cx, cy, width);
    cairo_pattern_t* g = cairo_pattern_create_linear(cx, cy - width / 2, cx, cy + width / 2);
    // The fill is shaded from a quarter towards white at the top to slightly darker at the bottom.
    // mix also blends alpha, so the stops use fill.a instead to keep the requested opacity.
    Rgb top = mix(fill, pal::white, 0.25), bottom = mix(fill, hex(0x000000), 0.08);
    cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, fill.a);
    cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, fill.a);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern, so this only gives up ours. The same
    // applies to every gradient in these functions.
    cairo_pattern_destroy(g);
    // The edge is a darker, partly clear version of the fill, at least one unit wide so that it
    // survives on small hearts.
    setColor(cr, withAlpha(mix(fill, hex(0x000000), 0.25), 0.6 * fill.a));
    cairo_set_line_width(cr, std::max(1.0, width * 0.04));
    cairo_stroke(cr);
    if (shine) {
        setColor(cr, withAlpha(pal::white, 0.7 * fill.a));
        ellipsePath(cr, cx - width * 0.24, cy - width * 0.2, width * 0.1, width * 0.065);
        cairo_fill(cr);
    }
}

// An inner radius of half the outer one gives a plump star. The round join softens its tips and
// stays set on the context afterwards.
void fillStar(cairo_t* cr, double cx, double cy, double outer, Rgb fill) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    starPath(cr, cx, cy, outer, outer * 0.5, 5, 0);
    setColor(cr, fill);
    cairo_fill_preserve(cr);
    setColor(cr, withAlpha(mix(fill, hex(0x000000), 0.2), fill.a * 0.6));
    cairo_set_line_width(cr, std::max(1.0, outer * 0.08));
    cairo_stroke(cr);
}

void groundShadow(cairo_t* cr, double cx, double cy, double rx, double ry, double alpha) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // Squashes a circle of radius rx into the wanted ellipse, gradient included: rx = 30 and ry =
    // 6 scale y by 0.2. rx must not be zero.
    cairo_scale(cr, 1, ry / rx);
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, rx);
    cairo_pattern_add_color_stop_rgba(g, 0, 0.35, 0.25, 0.3, alpha);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.35, 0.25, 0.3, 0);
    cairo_set_source(cr, g);
    // Saving the context does not save the path, so the caller should have none pending; the arc
    // would join on to it and the fill would cover both.
    cairo_arc(cr, 0, 0, rx, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_restore(cr);
}

void glow(cairo_t* cr, double cx, double cy, double radius, Rgb c) {
    cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
    cairo_pattern_add_color_stop_rgba(g, 0, c.r, c.g, c.b, c.a);
    // Both stops share one colour and only alpha falls to 0, so the edge fades without a dark or
    // grey rim. As with the shadow, no path may be pending.
    cairo_pattern_add_color_stop_rgba(g, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, g);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

void sparkle(cairo_t* cr, double cx, double cy, double size, Rgb c) {
    cairo_new_path(cr);
    cairo_move_to(cr, cx, cy - size);
    // Both control points of each curve sit at the same spot near the centre, which pulls the
    // sides inwards and leaves four thin points.
    cairo_curve_to(cr, cx + size * 0.12, cy - size * 0.12, cx + size * 0.12, cy - size * 0.12, cx + size, cy);
    cairo_curve_to(cr, cx + size * 0.12, cy + size * 0.12, cx + size * 0.12, cy + size * 0.12, cx, cy + size);
    cairo_curve_to(cr, cx - size * 0.12, cy + size * 0.12, cx - size * 0.12, cy + size * 0.12, cx - size, cy);
    cairo_curve_to(cr, cx - size * 0.12, cy - size * 0.12, cx - size * 0.12, cy - size * 0.12, cx, cy - size);
    cairo_close_path(cr);
    setColor(cr, c);
    cairo_fill(cr);
}

namespace {

// The width is the reach of the control points, not the drawn width: the curve bulges to about
// 0.71 of it on each side. The petal starts at the origin, so callers rotate the context to place
// it.
void petal(cairo_t* cr, double length, double width) {
    // A petal pointing up from the origin.
    cairo_new_sub_path(cr);
    cairo_move_to(cr, 0, 0);
    cairo_curve_to(cr, -width, -length * 0.3, -width * 0.9, -length * 0.95, 0, -length);
    cairo_curve_to(cr, width * 0.9, -length * 0.95, width, -length * 0.3, 0, 0);
    cairo_close_path(cr);
}

// Shades around the current origin, so the caller translates there first. The path is kept for a
// following outline call, which strokes it and uses it up.
void fillRadial(cairo_t* cr, double r, Rgb inner, Rgb outer) {
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, r * 0.1, 0, 0, r);
    cairo_pattern_add_color_stop_rgba(g, 0, inner.r, inner.g, inner.b, inner.a);
    cairo_pattern_add_color_stop_rgba(g, 1, outer.r, outer.g, outer.b, outer.a);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
}

void outline(cairo_t* cr, Rgb c, double w) {
    setColor(cr, c);
    cairo_set_line_width(cr, w);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

}  // namespace

// Moves the origin to the flower's centre and applies the rotation, so the kinds below use only
// multiples of r. Kinds 1 to 5 have their own case and any other number draws the default one.
void flower(cairo_t* cr, int kind, double cx, double cy, double r, double rotationDeg) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, rotationDeg * M_PI / 180);
    // Line width follows the size but not below one unit, so small flowers keep a visible outline.
    const double lw = std::max(1.0, r * 0.05);
    switch (kind) {
        case 1: {  // cherry blossom: five notched pink petals
            for (int i = 0; i < 5; ++i) {
                cairo_save(cr);
                cairo_rotate(cr, i * 2 * M_PI / 5);
                cairo_new_path(cr);
                cairo_move_to(cr, 0, 0);
                cairo_curve_to(cr, -r * 0.55, -r * 0.3, -r * 0.6, -r * 0.9, -r * 0.2, -r);
                // The notch: the petal's two tips reach r, while the point between them stops at
                // 0.86 r.
                cairo_line_to(cr, 0, -r * 0.86);
                cairo_line_to(cr, r * 0.2, -r);
                cairo_curve_to(cr, r * 0.6, -r * 0.9, r * 0.55, -r * 0.3, 0, 0);
                cairo_close_path(cr);
                fillRadial(cr, r, hex(0xffe4ee), hex(0xf5a3c0));
                outline(cr, hex(0xd9809f, 0.8), lw);
                cairo_restore(cr);
            }
            cairo_arc(cr, 0, 0, r * 0.18, 0, 2 * M_PI);
            setColor(cr, hex(0xf27a9b));
            cairo_fill(cr);
            for (int i = 0; i < 5; ++i) {
                // The extra half step of 36 degrees places the dots between the petals rather than
                // on them. Sine for x and minus cosine for y measure the angle clockwise from
                // straight up.
                const double a = i * 2 * M_PI / 5 + M_PI / 5;
                cairo_arc(cr, std::sin(a) * r * 0.3, -std::cos(a) * r * 0.3, r * 0.055, 0, 2 * M_PI);
                setColor(cr, hex(0xffd66b));
                cairo_fill(cr);
            }
            break;
        }
        case 2: {  // daisy: many white petals, golden heart
            // Petals are painted in turn, each over the one before, and the golden disc afterwards
            // hides where they meet at the centre.
            for (int i = 0; i < 14; ++i) {
                cairo_save(cr);
                cairo_rotate(cr, i * 2 * M_PI / 14);
                petal(cr, r, r * 0.2);
                fillRadial(cr, r, hex(0xfffbe8), hex(0xffffff));
                outline(cr, hex(0xd8c8a8, 0.9), lw * 0.8);
                cairo_restore(cr);
            }
            cairo_arc(cr, 0, 0, r * 0.32, 0, 2 * M_PI);
            fillRadial(cr, r * 0.32, hex(0xffe27a), hex(0xf5b63a));
            outline(cr, hex(0xd9952a), lw);
            break;
        }
        case 3: {  // lavender bellflower seen from the front: five pointed lobes
            cairo_new_path(cr);
            for (int i = 0; i < 5; ++i) {
                // a0 points at a lobe's tip and a1, 36 degrees on, at the dip after it, which lies
                // at 0.62 r. All five lobes form one outline, so the gradient and border run
                // around the whole flower.
                const double a0 = i * 2 * M_PI / 5 - M_PI / 2;
                const double a1 = a0 + M_PI / 5;
                const double tipX = std::cos(a0) * r, tipY = std::sin(a0) * r;
                const double vX = std::cos(a1) * r * 0.62, vY = std::sin(a1) * r * 0.62;
                if (i == 0) cairo_move_to(cr, tipX, tipY);
                else cairo_line_to(cr, tipX, tipY);
                // The first curve runs from tip to dip and the second from dip to the next tip.
                // Each pass therefore ends where the next begins, and its opening line has no
                // length.
                cairo_curve_to(cr, std::cos(a0 + 0.25) * r * 0.95, std::sin(a0 + 0.25) * r * 0.95,
                               std::cos(a1 - 0.12) * r * 0.7, std::sin(a1 - 0.12) * r * 0.7, vX, vY);
                const double a2 = a0 + 2 * M_PI / 5;
                cairo_curve_to(cr, std::cos(a1 + 0.12) * r * 0.7, std::sin(a1 + 0.12) * r * 0.7,
                               std::cos(a2 - 0.25) * r * 0.95, std::sin(a2 - 0.25) * r * 0.95,
                               std::cos(a2) * r, std::sin(a2) * r);
            }
            cairo_close_path(cr);
            fillRadial(cr, r, hex(0xf3ecff), hex(0xb49ae6));
            outline(cr, hex(0x8f74c8, 0.9), lw);
            for (int i = 0; i < 5; ++i) {
                // The veins use the same tip angles and are separate sub-paths, so one stroke call
                // draws them all.
                const double a = i * 2 * M_PI / 5 - M_PI / 2;
                cairo_move_to(cr, 0, 0);
                cairo_line_to(cr, std::cos(a) * r * 0.6, std::sin(a) * r * 0.6);
            }
            setColor(cr, hex(0x9d82d6, 0.6));
            cairo_set_line_width(cr, lw);
            cairo_stroke(cr);
            cairo_arc(cr, 0, 0, r * 0.14, 0, 2 * M_PI);
            setColor(cr, hex(0xfff2a8));
            cairo_fill(cr);
            break;
        }
        case 4: {  // tulip: three cupped coral petals
            cairo_new_path(cr);
            cairo_move_to(cr, -r * 0.75, -r * 0.55);
            cairo_curve_to(cr, -r * 0.9, r * 0.35, -r * 0.4, r * 0.9, 0, r * 0.9);
            cairo_curve_to(cr, r * 0.4, r * 0.9, r * 0.9, r * 0.35, r * 0.75, -r * 0.55);
            cairo_line_to(cr, r * 0.4, -r * 0.15);
            cairo_line_to(cr, 0, -r * 0.75);
            cairo_line_to(cr, -r * 0.4, -r * 0.15);
            cairo_close_path(cr);
            // The gradient is set in the flower's own rotated coordinates and turns with it. The
            // final true keeps the path for the outline that follows.
            fillVertical(cr, -r, r, {{0, {1.0, 0.78, 0.72}}, {1, {0.95, 0.45, 0.45}}}, true);
            outline(cr, hex(0xc9545e), lw);
            // Two open curves from the middle petal's tip to the base suggest its sides; they are
            // only stroked, never filled.
            cairo_move_to(cr, 0, -r * 0.6);
            cairo_curve_to(cr, -r * 0.25, 0, -r * 0.2, r * 0.5, 0, r * 0.85);
            cairo_move_to(cr, 0, -r * 0.6);
            cairo_curve_to(cr, r * 0.25, 0, r * 0.2, r * 0.5, 0, r * 0.85);
            setColor(cr, hex(0xd9606a, 0.7));
            cairo_set_line_width(cr, lw);
            cairo_stroke(cr);
            setColor(cr, withAlpha(pal::white, 0.5));
            ellipsePath(cr, -r * 0.42, -r * 0.05, r * 0.09, r * 0.25);
            cairo_fill(cr);
            break;
        }
        case 5: {  // rose seen from above: a peach spiral of layered petals
            for (int ring = 0; ring < 3; ++ring) {
                // The rings shrink to 1, 0.72 and 0.44 of r and hold 5, 4 and 3 petals. Outer
                // rings come first so inner ones cover them, and the extra 0.6 radians per ring
                // keeps petals from lining up.
                const double rr = r * (1.0 - ring * 0.28);
                const int n = 5 - ring;
                for (int i = 0; i < n; ++i) {
                    cairo_save(cr);
                    cairo_rotate(cr, i * 2 * M_PI / n + ring * 0.6);
                    cairo_new_path(cr);
                    // A circle centred 0.45 rr out with radius 0.55 rr reaches exactly rr and
                    // overlaps the centre, so no hole is left in the ring.
                    cairo_arc(cr, 0, -rr * 0.45, rr * 0.55, 0, 2 * M_PI);
                    fillRadial(cr, rr, hex(0xffb3a0), hex(0xff8f86));
                    outline(cr, hex(0xd8676a, 0.9), lw);
                    cairo_restore(cr);
                }
            }
            cairo_new_path(cr);
            // The radius grows with the angle over two full turns, ending near 0.04 * 4 pi, about
            // half of r. Comparing t with 0 is exact because the loop starts from that very value.
            for (double t = 0; t < 4 * M_PI; t += 0.15) {
                const double rr = r * 0.04 * t;
                if (t == 0) cairo_move_to(cr, 0, 0);
                else cairo_line_to(cr, rr * std::cos(t), rr * std::sin(t));
            }
            setColor(cr, hex(0xc4525a));
            cairo_set_line_width(cr, lw * 1.2);
            cairo_stroke(cr);
            break;
        }
        default: {  // forget-me-not: sky-blue round petals around a white and yellow eye
            for (int i = 0; i < 5; ++i) {
                const double a = i * 2 * M_PI / 5 - M_PI / 2;
                cairo_new_path(cr);
                cairo_arc(cr, std::cos(a) * r * 0.5, std::sin(a) * r * 0.5, r * 0.46, 0, 2 * M_PI);
                // The petal's path is already placed, so this move shifts only the gradient,
                // centring the shading on the petal instead of on the flower.
                cairo_save(cr);
                cairo_translate(cr, std::cos(a) * r * 0.5, std::sin(a) * r * 0.5);
                fillRadial(cr, r * 0.5, hex(0xe6f4ff), hex(0x8cc3f0));
                cairo_restore(cr);
                outline(cr, hex(0x5f9fd6, 0.9), lw);
            }
            cairo_arc(cr, 0, 0, r * 0.24, 0, 2 * M_PI);
            setColor(cr, hex(0xffffff));
            cairo_fill(cr);
            cairo_arc(cr, 0, 0, r * 0.13, 0, 2 * M_PI);
            setColor(cr, hex(0xffd455));
            cairo_fill(cr);
            break;
        }
    }
    cairo_restore(cr);
}

// The base sits at (x, y) and angle 0 points right. y grows downwards, so positive angles turn
// clockwise and -160 points left and slightly up.
void leafShape(cairo_t* cr, double x, double y, double length, double angleDeg, Rgb c) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angleDeg * M_PI / 180);
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 0);
    cairo_curve_to(cr, length * 0.3, -length * 0.35, length * 0.75, -length * 0.3, length, 0);
    cairo_curve_to(cr, length * 0.75, length * 0.3, length * 0.3, length * 0.35, 0, 0);
    cairo_close_path(cr);
    setColor(cr, c);
    cairo_fill_preserve(cr);
    setColor(cr, withAlpha(mix(c, hex(0x204020), 0.35), c.a));
    cairo_set_line_width(cr, std::max(1.0, length * 0.04));
    cairo_stroke(cr);
    // Stroking used up the leaf's outline, so this starts a new path for the midrib, which reuses
    // the edge's line width.
    cairo_move_to(cr, length * 0.1, 0);
    cairo_line_to(cr, length * 0.85, 0);
    setColor(cr, withAlpha(mix(c, pal::white, 0.4), c.a));
    cairo_stroke(cr);
    cairo_restore(cr);
}

namespace {

// Gives both measuring and drawing one setup for font, wrapping and alignment. The caller owns the
// returned layout and must release it with g_object_unref.
PangoLayout* makeLayout(cairo_t* cr, const std::string& s, const TextStyle& st) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* fd = pango_font_description_from_string("Noto Sans CJK SC");
    pango_font_description_set_weight(fd, st.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size is in drawing units rather than points, so the resolution setting does not
    // change it. Pango counts in units of 1 / PANGO_SCALE.
    pango_font_description_set_absolute_size(fd, st.px * PANGO_SCALE);
    pango_layout_set_font_description(layout, fd);
    pango_font_description_free(fd);
    if (st.wrapWidth > 0) {
        pango_layout_set_width(layout, static_cast<int>(st.wrapWidth * PANGO_SCALE));
        // Allows a line break between any two characters, which suits Chinese text without spaces.
        pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
    }
    pango_layout_set_alignment(layout, st.align == Align::center  ? PANGO_ALIGN_CENTER
                                       : st.align == Align::right ? PANGO_ALIGN_RIGHT
                                                                  : PANGO_ALIGN_LEFT);
    if (st.lineSpacing != 1.0) pango_layout_set_line_spacing(layout, static_cast<float>(st.lineSpacing));
    // A length of -1 reads up to the terminating zero, so text after an embedded zero byte is not
    // shown.
    pango_layout_set_text(layout, s.c_str(), -1);
    return layout;
}

}  // namespace

// Returns the layout's logical width in whole pixels; the outline is not counted, so outlined text
// covers a little more on both sides.
double textWidth(cairo_t* cr, const std::string& s, const TextStyle& st) {
    PangoLayout* layout = makeLayout(cr, s, st);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    return w;
}

// x is the left edge, centre or right edge of the text box depending on the alignment. The box is
// wrapWidth wide when wrapping and otherwise as wide as the text: centred text 200 wide at x = 100
// starts at 0.
void text(cairo_t* cr, const std::string& s, double x, double y, const TextStyle& st) {
    PangoLayout* layout = makeLayout(cr, s, st);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    const double boxW = st.wrapWidth > 0 ? st.wrapWidth : logical.width;
    double left = x;
    if (st.align == Align::center) left = x - boxW / 2;
    if (st.align == Align::right) left = x - boxW;
    // Centre the glyphs' visible extent on y, so CJK labels sit in the middle of their plates.
    const double top = y - (ink.y + ink.height / 2.0);
    cairo_save(cr);
    // Unwrapped text has its own logical offset removed to start exactly at left; wrapped text
    // keeps it, since it holds the alignment inside the box. For top, ink starting at 20 and 60
    // high with y = 100 gives 50.
    cairo_move_to(cr, left - (st.wrapWidth > 0 ? 0 : logical.x), top);
    pango_cairo_layout_path(cr, layout);
    if (st.outlineWidth > 0) {
        setColor(cr, st.outline);
        // The stroke is centred on the glyph edge and the fill then covers its inner half, so
        // doubling leaves the requested width outside. With a translucent fill the inner half
        // still shows through.
        cairo_set_line_width(cr, st.outlineWidth * 2);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // Keeps the glyph path for the fill; stroking after filling would eat into the letters.
        cairo_stroke_preserve(cr);
    }
    setColor(cr, st.fill);
    cairo_fill(cr);
    cairo_restore(cr);
    g_object_unref(layout);
}

void button(cairo_t* cr, double x, double y, double w, double h, const std::string& label, const ButtonStyle& st) {
    // black (the value-initialised colour) stands for "derive from the face"
    auto unset = [](Rgb c) { return c.r == 0 && c.g == 0 && c.b == 0; };
    // The test ignores alpha, so pure black cannot be asked for as a lip or label outline colour;
    // it gives a darkened face colour instead.
    const Rgb lip = unset(st.lip) ? mix(st.face, hex(0x6a3a40), 0.3) : st.lip;
    // h covers the whole button, lip included. The lip is a plate of the face's size moved down by
    // lipHeight, and the face painted over it leaves only the lower strip visible.
    const double faceH = h - st.lipHeight;
    roundedRect(cr, x, y + st.lipHeight, w, faceH, st.radius);
    setColor(cr, lip);
    cairo_fill(cr);
    roundedRect(cr, x, y, w, faceH, st.radius);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + faceH);
    const Rgb top = mix(st.face, pal::white, 0.35);
    // These stops carry no alpha, so the face is painted opaque even when its colour is
    // translucent.
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, st.face.r, st.face.g, st.face.b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    setColor(cr, withAlpha(pal::white, 0.9));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // shine along the top
    roundedRect(cr, x + st.radius * 0.5, y + 5, w - st.radius, std::min(faceH * 0.28, 18.0), 9);
    setColor(cr, withAlpha(pal::white, 0.45));
    cairo_fill(cr);
    if (!label.empty()) {
        TextStyle ts;
        ts.px = st.labelPx;
        ts.fill = st.labelColor;
        ts.outline = unset(st.labelOutline) ? mix(st.face, hex(0x5a2a30), 0.45) : st.labelOutline;
        ts.outlineWidth = std::max(2.0, st.labelPx * 0.1);
        // Centred on the face rather than on the full height, so the label does not sink towards
        // the lip.
        text(cr, label, x + w / 2, y + faceH / 2, ts);
    }
}

// Fills the current path with a gradient whose stops run from 0 at the first point to 1 at the
// second. With keep set the path survives for a border; otherwise it is gone after the call.
void fillLinear(cairo_t* cr, double x0, double y0, double x1, double y1, std::initializer_list<Stop> stops,
                bool keep) {
    cairo_pattern_t* g = cairo_pattern_create_linear(x0, y0, x1, y1);
    for (const Stop& s : stops) cairo_pattern_add_color_stop_rgba(g, s.at, s.c.r, s.c.g, s.c.b, s.c.a);
    cairo_set_source(cr, g);
    if (keep)
        cairo_fill_preserve(cr);
    else
        cairo_fill(cr);
    cairo_pattern_destroy(g);
}

void fillVertical(cairo_t* cr, double y0, double y1, std::initializer_list<Stop> stops, bool keep) {
    fillLinear(cr, 0, y0, 0, y1, stops, keep);
}

// The rim is centred on the plate's edge, so half of it lies outside: a plate 100 wide with a rim
// of 6 covers 106.
void rimmedPlate(cairo_t* cr, double x, double y, double w, double h, double r, Rgb face, double rim) {
    roundedRect(cr, x, y, w, h, r);
    setColor(cr, face);
    cairo_fill_preserve(cr);
    setColor(cr, pal::white);
    cairo_set_line_width(cr, rim);
    cairo_stroke(cr);
}

void verticalGradient(cairo_t* cr, double x, double y, double w, double h, Rgb top, Rgb bottom) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

void paperPanel(cairo_t* cr, double x, double y, double w, double h, double r) {
    // The shadow is the same shape moved right and down, painted first so the panel hides all but
    // its edge.
    roundedRect(cr, x + 3, y + 6, w, h, r);
    setColor(cr, hex(0x9a6f6f, 0.18));
    cairo_fill(cr);
    roundedRect(cr, x, y, w, h, r);
    setColor(cr, hex(0xfffaf2, 0.96));
    cairo_fill_preserve(cr);
    setColor(cr, hex(0xf2c6cf));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    // The stitched line sits 10 inside the panel. Its radius shrinks to follow the outer corner
    // but stays at 2 or more when r is small.
    roundedRect(cr, x + 10, y + 10, w - 20, h - 20, std::max(2.0, r - 8));
    // Round caps add half the line width at both ends, so with width 3 the 2-long dashes appear 5
    // long and the gaps of 9 shrink to 6.
    const double dash[] = {2, 9};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColor(cr, hex(0xf0b3c0));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // The dash pattern is part of the context's state and would break up every later stroke if it
    // stayed set.
    cairo_set_dash(cr, nullptr, 0, 0);
}

void closeButton(cairo_t* cr, double cx, double cy, double r, Rgb face) {
    // A darker disc slightly lower than the face shows beneath it as a lip, much like the one on
    // button.
    cairo_arc(cr, cx, cy + r * 0.08, r, 0, 2 * M_PI);
    setColor(cr, mix(face, hex(0x5a2a30), 0.3));
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, r * 0.96, 0, 2 * M_PI);
    setColor(cr, face);
    cairo_fill_preserve(cr);
    setColor(cr, pal::white);
    cairo_set_line_width(cr, std::max(2.0, r * 0.1));
    cairo_stroke(cr);
    // Half the side of the cross: its ends lie about 0.54 r from the centre, and with the thick
    // round strokes about 0.65 r, well inside the face.
    const double k = r * 0.38;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, cx - k, cy - k);
    cairo_line_to(cr, cx + k, cy + k);
    cairo_move_to(cr, cx + k, cy - k);
    cairo_line_to(cr, cx - k, cy + k);
    cairo_set_line_width(cr, r * 0.22);
    setColor(cr, pal::white);
    cairo_stroke(cr);
}

// Paints back to front: tail, body, wing, then beak, eye and cheek, so later parts cover the
// joins. The bird faces right and reaches from about 1.55 s left of cx to 1.3 s right of it, so s
// is a scale and not its width.
void drawBird(cairo_t* cr, double cx, double cy, double s, Rgb body, Rgb wing) {
    const Rgb line = mix(wing, hex(0x2a4060), 0.45);
    const double lw = std::max(1.0, s * 0.07);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // tail feathers behind the body
    cairo_new_path(cr);
    cairo_move_to(cr, cx - s * 0.7, cy - s * 0.05);
    cairo_curve_to(cr, cx - s * 1.1, cy - s * 0.3, cx - s * 1.35, cy - s * 0.55, cx - s * 1.55, cy - s * 0.85);
    cairo_curve_to(cr, cx - s * 1.35, cy - s * 0.35, cx - s * 1.3, cy - s * 0.2, cx - s * 1.45, cy - s * 0.05);
    cairo_curve_to(cr, cx - s * 1.1, cy + s * 0.05, cx - s * 0.9, cy + s * 0.15, cx - s * 0.6, cy + s * 0.25);
    cairo_close_path(cr);
    setColor(cr, wing);
    cairo_fill_preserve(cr);
    setColor(cr, line);
    // This width also serves the body and wing outlines below, which set only their colour.
    cairo_set_line_width(cr, lw);
    cairo_stroke(cr);
    // a round body with the head rising to the right
    cairo_new_path(cr);
    cairo_move_to(cr, cx - s * 0.85, cy + s * 0.05);
    cairo_curve_to(cr, cx - s * 0.75, cy - s * 0.6, cx - s * 0.1, cy - s * 0.95, cx + s * 0.35, cy - s * 0.9);
    cairo_curve_to(cr, cx + s * 0.75, cy - s * 0.85, cx + s * 0.95, cy - s * 0.55, cx + s * 0.95, cy - s * 0.25);
    cairo_curve_to(cr, cx + s * 0.95, cy + s * 0.45, cx + s * 0.45, cy + s * 0.8, cx - s * 0.1, cy + s * 0.75);
    cairo_curve_to(cr, cx - s * 0.55, cy + s * 0.72, cx - s * 0.88, cy + s * 0.45, cx - s * 0.85, cy + s * 0.05);
    cairo_close_path(cr);
    setColor(cr, body);
    cairo_fill_preserve(cr);
    setColor(cr, line);
    cairo_stroke(cr);
    // the wing folded on its side, with two feather lines
    cairo_new_path(cr);
    cairo_move_to(cr, cx - s * 0.25, cy - s * 0.25);
    cairo_curve_to(cr, cx + s * 0.2, cy - s * 0.3, cx + s * 0.3, cy + s * 0.15, cx - s * 0.05, cy + s * 0.35);
    cairo_curve_to(cr, cx - s * 0.35, cy + s * 0.5, cx - s * 0.7, cy + s * 0.35, cx - s * 0.85, cy + s * 0.15);
    cairo_curve_to(cr, cx - s * 0.65, cy + s * 0.0, cx - s * 0.5, cy - s * 0.2, cx - s * 0.25, cy - s * 0.25);
    cairo_close_path(cr);
    setColor(cr, wing);
    cairo_fill_preserve(cr);
    setColor(cr, line);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - s * 0.2, cy + s * 0.1);
    cairo_line_to(cr, cx - s * 0.55, cy + s * 0.2);
    cairo_move_to(cr, cx - s * 0.05, cy - s * 0.08);
    cairo_line_to(cr, cx - s * 0.45, cy + s * 0.02);
    setColor(cr, withAlpha(line, 0.6));
    cairo_set_line_width(cr, lw * 0.7);
    cairo_stroke(cr);
    // beak, eye and a pink cheek
    cairo_new_path(cr);
    cairo_move_to(cr, cx + s * 0.88, cy - s * 0.5);
    cairo_line_to(cr, cx + s * 1.3, cy - s * 0.35);
    cairo_line_to(cr, cx + s * 0.9, cy - s * 0.18);
    cairo_close_path(cr);
    setColor(cr, hex(0xffbf4a));
    cairo_fill_preserve(cr);
    setColor(cr, hex(0xd98a20));
    cairo_set_line_width(cr, lw * 0.8);
    cairo_stroke(cr);
    cairo_arc(cr, cx + s * 0.5, cy - s * 0.45, s * 0.11, 0, 2 * M_PI);
    setColor(cr, hex(0x2f3a50));
    cairo_fill(cr);
    // The glint is set slightly up and left of the eye's centre so it reads as reflected light.
    cairo_arc(cr, cx + s * 0.47, cy - s * 0.49, s * 0.04, 0, 2 * M_PI);
    setColor(cr, pal::white);
    cairo_fill(cr);
    glow(cr, cx + s * 0.55, cy - s * 0.15, s * 0.18, hex(0xff9fb8, 0.8));
}

// The outline grows with the text: 32 px gives 3.84 on each side of the glyphs, which text strokes
// at 7.68.
TextStyle outlined(double px, Rgb outline) {
    TextStyle st;
    st.px = px;
    st.fill = pal::white;
    st.outline = outline;
    st.outlineWidth = px * 0.12;
    return st;
}

// Only the plate and the button stretch with h. The arrow and label are fixed around y = 50, the
// middle of the button's box when h is 100, so another height needs those numbers changed too.
void footerWithHomeButton(cairo_t* cr, int w, int h, double buttonWidth, double arrowX, double labelX) {
    roundedRect(cr, 0, 8, w, h - 8, 18);
    setColor(cr, hex(0xfff3f6, 0.95));
    cairo_fill_preserve(cr);
    setColor(cr, hex(0xf4b6c8));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // The label is left empty because the arrow and text are drawn afterwards at their own x
    // positions instead of centred on the button.
    button(cr, 6, 4, buttonWidth, h - 8, "", ButtonStyle{hex(0xb9a3e8), {}, 22, 7, pal::white, {}, 30});
    // The tip comes first and the other two corners lie 26 to its right, 22 above and below it, so
    // the triangle points left.
    cairo_move_to(cr, arrowX, 50);
    cairo_line_to(cr, arrowX + 26, 28);
    cairo_line_to(cr, arrowX + 26, 72);
    cairo_close_path(cr);
    setColor(cr, pal::white);
    cairo_fill(cr);
    text(cr, "回家", labelX, 50, outlined(32, hex(0x6f58b0)));
}

}  // namespace assetgen
