#pragma once
// Small drawing and geometry helpers shared by the parts of Lei's figure (head, body, what she holds).
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "figure.h"

namespace assetgen::figure {

// 0 for the toddler, 1 for the young woman: every proportion blends between the two.
inline double grown(int age) { return std::clamp((age - 2) / 9.0, 0.0, 1.0); }
inline double lerp(double a, double b, double t) { return a + (b - a) * t; }
inline P add(P a, P b) { return {a.x + b.x, a.y + b.y}; }
inline P sub(P a, P b) { return {a.x - b.x, a.y - b.y}; }
inline P scale(P a, double k) { return {a.x * k, a.y * k}; }
inline double len(P a) { return std::hypot(a.x, a.y); }
inline P mid(P a, P b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

inline void stroke(cairo_t* cr, Rgb c, double w) {
    setColor(cr, c);
    cairo_set_line_width(cr, w);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

inline void fillStroke(cairo_t* cr, Rgb fill, Rgb line, double w) {
    setColor(cr, fill);
    cairo_fill_preserve(cr);
    stroke(cr, line, w);
}

inline void fillGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom) {
    fillVertical(cr, y0, y1, {{0, top}, {1, bottom}}, true);
}

// Soft round blush or shade, without an edge.
inline void softSpot(cairo_t* cr, double x, double y, double rx, double ry, Rgb c) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, rx, ry);
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(g, 0, c.r, c.g, c.b, c.a);
    cairo_pattern_add_color_stop_rgba(g, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, g);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_restore(cr);
}

// A darker soft spot of the hair's inner layer, painted into the current clip.
inline void softSpotPath(cairo_t* cr, double x, double y, double rx, double ry) {
    softSpot(cr, x, y, rx, ry, hex(0xb8587f, 0.45));
}

// A tapered limb between two joints with round ends.
inline void limbPath(cairo_t* cr, P a, P b, double ra, double rb) {
    const double th = std::atan2(b.y - a.y, b.x - a.x);
    const P n{std::cos(th + M_PI / 2), std::sin(th + M_PI / 2)};
    cairo_new_sub_path(cr);
    cairo_move_to(cr, a.x + n.x * ra, a.y + n.y * ra);
    cairo_line_to(cr, b.x + n.x * rb, b.y + n.y * rb);
    cairo_arc_negative(cr, b.x, b.y, rb, th + M_PI / 2, th - M_PI / 2);
    cairo_line_to(cr, a.x - n.x * ra, a.y - n.y * ra);
    cairo_arc_negative(cr, a.x, a.y, ra, th - M_PI / 2, th - 1.5 * M_PI);
    cairo_close_path(cr);
}

// Outlines first, then the fills over them, so the joints of one limb show no seam.
inline void drawLimb(cairo_t* cr, const std::vector<P>& joints, const std::vector<double>& radii, Rgb fill, Rgb line,
              double lw) {
    for (size_t i = 0; i + 1 < joints.size(); ++i) limbPath(cr, joints[i], joints[i + 1], radii[i], radii[i + 1]);
    stroke(cr, line, lw * 2);
    for (size_t i = 0; i + 1 < joints.size(); ++i) limbPath(cr, joints[i], joints[i + 1], radii[i], radii[i + 1]);
    setColor(cr, fill);
    cairo_fill(cr);
}

// Two-bone reach: the elbow (or knee) for a hand at `target`; bend chooses the side it bends to.
inline P elbowFor(P shoulder, P target, double upper, double fore, double bend) {
    P d = sub(target, shoulder);
    double dist = std::clamp(len(d), std::fabs(upper - fore) + 1e-3, (upper + fore) * 0.995);
    const double base = std::atan2(d.y, d.x);
    const double a = std::acos(std::clamp((upper * upper + dist * dist - fore * fore) / (2 * upper * dist), -1.0, 1.0));
    const double ang = base + (bend > 0 ? a : -a);
    return {shoulder.x + std::cos(ang) * upper, shoulder.y + std::sin(ang) * upper};
}

// The shared painters (flowers, leaves, stars) keep a line of at least one unit; in head units that
// would swallow them, so they are drawn a hundred times larger in a frame a hundred times smaller.
inline constexpr double kFine = 100;
inline void flowerAt(cairo_t* cr, int kind, double x, double y, double r, double rotationDeg) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, 1 / kFine, 1 / kFine);
    flower(cr, kind, 0, 0, r * kFine, rotationDeg);
    cairo_restore(cr);
}
inline void leafAt(cairo_t* cr, double x, double y, double length, double angleDeg, Rgb c) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, 1 / kFine, 1 / kFine);
    leafShape(cr, 0, 0, length * kFine, angleDeg, c);
    cairo_restore(cr);
}
inline void starAt(cairo_t* cr, double x, double y, double outer, Rgb c) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, 1 / kFine, 1 / kFine);
    fillStar(cr, 0, 0, outer * kFine, c);
    cairo_restore(cr);
}

// A plant's stem from the ground up to `top`, swaying `sway` to each side on the way.
inline void stem(cairo_t* cr, double x, double groundY, double top, double sway, double width, Rgb c) {
    const double h = groundY - top;
    cairo_move_to(cr, x, groundY);
    cairo_curve_to(cr, x - sway, groundY - h * 0.4, x + sway, groundY - h * 0.7, x, top);
    stroke(cr, c, width);
}

// A ribbon bow of two loops and a knot.
inline void bow(cairo_t* cr, double x, double y, double s, Rgb c) {
    for (int side = -1; side <= 1; side += 2) {
        cairo_new_path(cr);
        cairo_move_to(cr, x, y);
        cairo_curve_to(cr, x + side * s, y - s * 0.9, x + side * s * 1.2, y + s * 0.6, x, y);
        cairo_close_path(cr);
        fillStroke(cr, c, mix(c, hex(0x6a2a40), 0.35), 0.012);
    }
    cairo_arc(cr, x, y, s * 0.25, 0, 2 * M_PI);
    fillStroke(cr, mix(c, pal::white, 0.2), mix(c, hex(0x6a2a40), 0.35), 0.01);
}

}  // namespace assetgen::figure
