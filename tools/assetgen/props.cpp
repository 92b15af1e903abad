// The things Lei holds in the eleven phases, and her two small friends.
#include "props.h"

#include <cmath>

#include "figure_util.h"
#include "paint.h"
#include "scene.h"

namespace assetgen::figure {
namespace {

// Draws the objects a figure carries, plus a bee and a glowing flower that are placed by explicit
// position and size. Each held prop is worked out from the wrists, hand angles and hand size in
// Hands, so it follows the pose without stored state. Three entry points, drawHeldBehind,
// drawHeldFront and drawHeldOver, pick the painter for a Held value, and a prop can be split
// between them: the umbrella's shaft is in one and its canopy in another. Within a painter, later
// shapes cover earlier ones, so statement order is the layering. Prop sizes are fractions of a
// figure unit with y growing downwards, and kLw is the usual outline width in that unit.
const double kLw = 0.016;

// Where the fingers close: a little way along the hand from the wrist.
P gripOf(P wrist, double angle, double size) {
    // The angle is in radians and the distance scales with the hand: a size of 0.5 puts the grip
    // 0.21 from the wrist. Most props hang from this point, so changing 0.42 shifts them together.
    return {wrist.x + std::cos(angle) * size * 0.42, wrist.y + std::sin(angle) * size * 0.42};
}

// Anchors the stem midway between the two grips, so it stays between the hands when only one of
// them moves.
void daisyStem(cairo_t* cr, const Hands& h) {
    const P g = mid(gripOf(h.left, h.leftAngle, h.size), gripOf(h.right, h.rightAngle, h.size));
    const P top{g.x + 0.42, g.y - 0.42};  // held up beside her face, to show you
    cairo_move_to(cr, g.x, g.y - 0.05);
    // The second control point lies below and to the left of the flower, which makes the stem
    // arrive leaning right. The flower is drawn last and covers the stem's end.
    cairo_curve_to(cr, g.x + 0.05, g.y - 0.2, top.x - 0.1, top.y + 0.15, top.x, top.y);
    stroke(cr, hex(0x5fa864), 0.04);
    leafAt(cr, g.x + 0.08, g.y - 0.2, 0.2, -50, hex(0x9bd39d));
    flowerAt(cr, 2, top.x, top.y, 0.22, 12);
}

// Hangs the can from the right grip: the origin moves to the fist and the whole can is drawn in
// tilted local coordinates. The water is drawn after the restore, so that it falls straight down
// instead of along the tilt.
void wateringCan(cairo_t* cr, const Hands& h) {
    const P g = gripOf(h.right, h.rightAngle, h.size);
    cairo_save(cr);
    cairo_translate(cr, g.x, g.y);
    // Positive angles turn clockwise on screen because y points down, so the spout on the +x side
    // dips. The same 0.32 is used again below to find the rose, and the two must change together.
    cairo_rotate(cr, 0.32);  // tipped forward, pouring
    const Rgb can = hex(0x8fc6ef), line = hex(0x4f8fc0);
    // spout and its rose first, the body over them
    cairo_move_to(cr, 0.3, 0.42);
    cairo_line_to(cr, 0.78, 0.05);
    // A wide dark stroke under a narrower light one gives the spout an outline: (0.1 - 0.065) / 2
    // leaves 0.0175 of dark line on each side. The path is built again for the second stroke, and
    // the handle uses the same method.
    stroke(cr, line, 0.1);
    cairo_move_to(cr, 0.3, 0.42);
    cairo_line_to(cr, 0.78, 0.05);
    stroke(cr, can, 0.065);
    ellipsePath(cr, 0.8, 0.03, 0.06, 0.1);
    fillStroke(cr, can, line, kLw);
    roundedRect(cr, -0.3, 0.2, 0.62, 0.5, 0.12);
    fillGradient(cr, 0.2, 0.7, hex(0xc6e4fa), can);
    stroke(cr, line, kLw);
    ellipsePath(cr, 0.0, 0.2, 0.3, 0.05);
    fillStroke(cr, hex(0xe6f3fd), line, kLw);
    // the handle arching over the top, where her fist holds it
    cairo_new_path(cr);
    cairo_move_to(cr, -0.26, 0.3);
    // The middle of this curve comes to about (-0.07, -0.03), almost at the local origin, which is
    // why the handle appears to pass through the fist.
    cairo_curve_to(cr, -0.3, -0.12, 0.15, -0.12, 0.18, 0.22);
    stroke(cr, line, 0.075);
    cairo_new_path(cr);
    cairo_move_to(cr, -0.26, 0.3);
    cairo_curve_to(cr, -0.3, -0.12, 0.15, -0.12, 0.18, 0.22);
    stroke(cr, can, 0.045);
    heartPath(cr, 0.02, 0.47, 0.16);
    setColor(cr, hex(0xffffff, 0.85));
    cairo_fill(cr);
    cairo_restore(cr);
    // water falling from the rose in a fan of drops
    const double c = std::cos(0.32), s = std::sin(0.32);
    // Repeats the can's rotation by hand for the local point (0.82, 0.03) at the spout's mouth,
    // since the transform is gone by now. It lands about 0.77 right of the grip and 0.29 below it.
    const P rose{g.x + 0.82 * c - 0.03 * s, g.y + 0.82 * s + 0.03 * c};
    for (int i = 0; i < 9; ++i) {
        // k is the column as 0, 0.5 or 1, and row is an integer division giving 0, 1 or 2. Drop 5
        // has k = 1 and row = 1, so it sits 0.35 right of the rose and 0.49 below it. Each row
        // starts 0.05 further right, which slants the fan.
        const double k = (i % 3) / 2.0, row = i / 3;
        const P d{rose.x + 0.1 + k * 0.2 + row * 0.05, rose.y + 0.15 + row * 0.28 + k * 0.06};
        cairo_new_path(cr);
        // Both curves meet at the same top point, giving a pointed tip and a round bottom.
        cairo_move_to(cr, d.x, d.y - 0.06);
        cairo_curve_to(cr, d.x + 0.035, d.y, d.x + 0.03, d.y + 0.035, d.x, d.y + 0.035);
        cairo_curve_to(cr, d.x - 0.03, d.y + 0.035, d.x - 0.035, d.y, d.x, d.y - 0.06);
        fillStroke(cr, hex(0xd6ecfb, 0.95), hex(0x6fa8d8), kLw * 0.6);
    }
}

// Stretches the sheet between the two grips, so its width and height follow the pose. The left
// grip has to be left of the right one, as x0 and x1 are taken from them without sorting.
void letter(cairo_t* cr, const Hands& h) {
    const P a = gripOf(h.left, h.leftAngle, h.size), b = gripOf(h.right, h.rightAngle, h.size);
    // The paper reaches 0.04 past each grip sideways, 0.48 above the higher one and 0.1 below the
    // lower one. With level hands it is 0.58 tall.
    const double x0 = a.x - 0.04, x1 = b.x + 0.04, y0 = std::min(a.y, b.y) - 0.48, y1 = std::max(a.y, b.y) + 0.1;
    // the envelope it came in, tucked behind
    cairo_save(cr);
    cairo_translate(cr, x1 - 0.05, y1 - 0.1);
    cairo_rotate(cr, 0.35);
    roundedRect(cr, -0.22, -0.15, 0.44, 0.3, 0.03);
    fillStroke(cr, hex(0xffe3ec), hex(0xd99aac), kLw);
    cairo_move_to(cr, -0.22, -0.15);
    cairo_line_to(cr, 0, 0.02);
    cairo_line_to(cr, 0.22, -0.15);
    stroke(cr, hex(0xd99aac), kLw);
    cairo_restore(cr);
    cairo_new_path(cr);
    cairo_move_to(cr, x0, y0 + 0.03);
    // The control points pull to opposite sides of the edge, so the top, and likewise the bottom,
    // gets a slight wave instead of a straight cut.
    cairo_curve_to(cr, (x0 + x1) / 2, y0 - 0.03, (x0 + x1) / 2, y0 + 0.04, x1, y0);
    cairo_line_to(cr, x1 + 0.02, y1);
    cairo_curve_to(cr, (x0 + x1) / 2, y1 + 0.03, (x0 + x1) / 2, y1 - 0.03, x0 - 0.01, y1 + 0.02);
    cairo_close_path(cr);
    fillGradient(cr, y0, y1, hex(0xfffdf6), hex(0xf6ece0));
    stroke(cr, hex(0xc8a890), kLw);
    for (int i = 0; i < 5; ++i) {  // the handwriting showing through the paper
        // Spreads five lines evenly from y0 + 0.1 to y1 - 0.06 whatever the sheet's height. The
        // last one stops 0.2 short, leaving the corner free for the heart.
        const double y = y0 + 0.1 + i * (y1 - y0 - 0.16) / 4;
        cairo_move_to(cr, x0 + 0.06, y);
        cairo_line_to(cr, x1 - 0.06 - (i == 4 ? 0.2 : 0), y);
    }
    stroke(cr, hex(0xd9c6e6, 0.8), 0.018);
    heartPath(cr, x1 - 0.12, y1 - 0.08, 0.08);
    setColor(cr, hex(0xff9fb8));
    cairo_fill(cr);
}

// Hangs from the left grip with its rim 0.5 below it. The handle and flowers come first, so that
// the body and then the rim hide their lower ends and the flowers look as if they are inside.
void basket(cairo_t* cr, const Hands& h) {
    const P g = gripOf(h.left, h.leftAngle, h.size);
    const double w = 0.72, top = g.y + 0.5, depth = 0.36;
    const Rgb wicker = hex(0xe8b98a), line = hex(0xb9835a);
    cairo_new_path(cr);
    cairo_move_to(cr, g.x - w * 0.45, top);
    // With both ends at the rim and both control points above the hand, the arch peaks about 0.01
    // below the grip, so the fist seems to hold it.
    cairo_curve_to(cr, g.x - w * 0.45, g.y - 0.15, g.x + w * 0.45, g.y - 0.15, g.x + w * 0.45, top);
    stroke(cr, line, 0.06);
    for (int i = 0; i < 6; ++i)
        flowerAt(cr, i % 6 + 1, g.x - w * 0.38 + i * w * 0.15, top - 0.04 - (i % 2) * 0.06, 0.12, i * 33);
    leafAt(cr, g.x - w * 0.5, top - 0.02, 0.2, -160, hex(0x9bd39d));
    cairo_new_path(cr);
    cairo_move_to(cr, g.x - w * 0.55, top);
    cairo_line_to(cr, g.x + w * 0.55, top);
    cairo_curve_to(cr, g.x + w * 0.5, top + depth, g.x + w * 0.4, top + depth, g.x + w * 0.35, top + depth);
    cairo_line_to(cr, g.x - w * 0.35, top + depth);
    cairo_curve_to(cr, g.x - w * 0.4, top + depth, g.x - w * 0.5, top + depth, g.x - w * 0.55, top);
    cairo_close_path(cr);
    fillGradient(cr, top, top + depth, hex(0xf6d2a8), wicker);
    stroke(cr, line, kLw);
    for (int i = 1; i < 3; ++i) {
        cairo_move_to(cr, g.x - w * 0.52, top + i * depth / 3);
        cairo_line_to(cr, g.x + w * 0.52, top + i * depth / 3);
    }
    for (int i = -3; i <= 3; ++i) {
        // The slats are 0.13 of the width apart at the top but 0.11 at the bottom, so they draw
        // together as the basket narrows.
        cairo_move_to(cr, g.x + i * w * 0.13, top + 0.02);
        cairo_line_to(cr, g.x + i * w * 0.11, top + depth - 0.02);
    }
    stroke(cr, withAlpha(line, 0.5), kLw * 0.8);
    roundedRect(cr, g.x - w * 0.58, top - 0.04, w * 1.16, 0.08, 0.04);
    fillStroke(cr, hex(0xf0c89a), line, kLw);
}

// Drawn around the right grip in tilted local coordinates, so the stems, flowers and paper lean as
// one. The paper cone comes after the stems and hides the part where they gather.
void bunch(cairo_t* cr, const Hands& h) {
    const P g = gripOf(h.right, h.rightAngle, h.size);
    const double lean = 0.45;  // held out towards the old lady
    cairo_save(cr);
    cairo_translate(cr, g.x, g.y);
    cairo_rotate(cr, lean);
    for (int i = -2; i <= 2; ++i) {
        // Stems are 0.02 apart at the bottom and 0.07 apart at the top, so they fan out from the
        // fist.
        cairo_move_to(cr, i * 0.02, 0.2);
        cairo_line_to(cr, i * 0.07, -0.4);
    }
    stroke(cr, hex(0x5fa864), 0.025);
    leafAt(cr, 0, -0.35, 0.22, -140, hex(0x9bd39d));
    leafAt(cr, 0, -0.35, 0.22, -40, hex(0x9bd39d));
    const int kinds[] = {1, 4, 2, 5, 6};
    for (int i = 0; i < 5; ++i) {
        // Sets the flowers on an arc of radius 0.42, 0.42 radians apart, with the middle one
        // straight up. Flower 2 lands at (0, -0.57) and flower 0 at about (-0.31, -0.43).
        const double a = -M_PI / 2 + (i - 2) * 0.42;
        flowerAt(cr, kinds[i], std::cos(a) * 0.42, -0.15 + std::sin(a) * 0.42, 0.13, i * 40);
    }
    // a paper cone round the stems
    cairo_new_path(cr);
    cairo_move_to(cr, -0.2, -0.25);
    cairo_line_to(cr, 0.2, -0.25);
    cairo_line_to(cr, 0.05, 0.25);
    cairo_line_to(cr, -0.05, 0.25);
    cairo_close_path(cr);
    fillStroke(cr, hex(0xfff0f4), hex(0xe0a0b4), kLw);
    cairo_move_to(cr, -0.15, -0.14);
    cairo_line_to(cr, 0.15, -0.14);
    stroke(cr, hex(0xff9fb8), 0.04);
    cairo_restore(cr);
}

// The umbrella's shaft runs through both hands; the canopy sits above her head.
struct UmbrellaLine {
    P grip, top;
    double angle;
};

// Extends the line from the left grip through the right one up to a fixed height above the head.
// The shaft and the canopy both call this with the same hands, which keeps them joined although
// they are drawn in separate passes.
UmbrellaLine umbrellaLine(const Hands& h) {
    const P lo = gripOf(h.left, h.leftAngle, h.size), hi = gripOf(h.right, h.rightAngle, h.size);
    P d = sub(hi, lo);
    const double l = len(d);
    // The grips must be apart, since their distance is a divisor. They must also differ in height
    // because of the division by d.y below, with the right hand the higher one so that the angle
    // points up towards the canopy.
    d = scale(d, 1 / l);
    const double reach = (h.headY - 1.6) - lo.y;  // up to well above the crown
    // Scales by height and not by length, so the top is at headY - 1.6 however much the shaft
    // leans. With reach = -2 and d.y = -0.8, k is 2.5 and the shaft runs 2.5 units from the lower
    // grip.
    const double k = reach / d.y;
    return {lo, add(lo, scale(d, k)), std::atan2(d.y, d.x)};
}

void umbrellaShaft(cairo_t* cr, const Hands& h) {
    const UmbrellaLine u = umbrellaLine(h);
    const P d{std::cos(u.angle), std::sin(u.angle)};
    // Continues the shaft 0.35 past the lower hand, so that some of the handle shows beneath the
    // fist.
    const P end = sub(u.grip, scale(d, 0.35));
    cairo_move_to(cr, u.top.x, u.top.y);
    cairo_line_to(cr, end.x, end.y);
    stroke(cr, hex(0x8a6a58), 0.045);
    // the crook of the handle
    cairo_new_path(cr);
    cairo_arc(cr, end.x + 0.08, end.y, 0.08, M_PI, M_PI * 0.05);
    stroke(cr, hex(0xd46d8c), 0.06);
}

void umbrellaCanopy(cairo_t* cr, const Hands& h) {
    const UmbrellaLine u = umbrellaLine(h);
    cairo_save(cr);
    cairo_translate(cr, u.top.x, u.top.y);
    // An upright shaft has an angle of -pi/2, so this gives no rotation. For a leaning one, local
    // +y still runs down the shaft and the canopy stays square to it.
    cairo_rotate(cr, u.angle + M_PI / 2);
    const double r = 1.5, rise = 0.85;
    const Rgb face = hex(0xffb3c6), line = hex(0xd46d8c);
    cairo_new_path(cr);
    cairo_move_to(cr, -r, rise * 0.95);
    cairo_curve_to(cr, -r, -rise * 0.3, -r * 0.5, -rise * 0.05, 0, -0.05);
    cairo_curve_to(cr, r * 0.5, -rise * 0.05, r, -rise * 0.3, r, rise * 0.95);
    for (int i = 3; i >= 0; --i) {  // scalloped rim, right to left
        // The rim is four scallops, each half of r wide. For i = 3 it goes from x = 1.5 to 0.75
        // and for i = 0 from -0.75 to -1.5, so the first starts where the dome's outline ended and
        // the last closes it.
        const double x0 = -r + r * 0.5 * (i + 1), x1 = -r + r * 0.5 * i;
        cairo_curve_to(cr, x0 - r * 0.12, rise * 0.7, x1 + r * 0.12, rise * 0.7, x1, rise * 0.95);
    }
    cairo_close_path(cr);
    fillGradient(cr, 0, rise, hex(0xffd6e0), face);
    stroke(cr, line, kLw * 1.2);
    for (int i = -1; i <= 1; ++i) {  // ribs
        cairo_move_to(cr, 0, 0);
        // The ribs end at -0.75, 0 and 0.75, directly above the inner points of the scalloped rim.
        // Changing the number of scallops means changing these as well.
        cairo_curve_to(cr, i * r * 0.35, rise * 0.2, i * r * 0.5, rise * 0.6, i * r * 0.5, rise * 0.78);
    }
    stroke(cr, withAlpha(line, 0.6), kLw);
    cairo_move_to(cr, -r * 0.75, rise * 0.5);
    cairo_curve_to(cr, -r * 0.7, rise * 0.15, -r * 0.45, 0.05, -r * 0.25, 0.02);
    stroke(cr, hex(0xffffff, 0.6), 0.05);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 0, -0.18);
    stroke(cr, line, 0.05);
    // raindrops bouncing off it
    for (int i = 0; i < 5; ++i) {
        const double x = -r * 0.9 + i * r * 0.45;
        cairo_move_to(cr, x, rise * 0.05 - 0.1 - (i % 2) * 0.05);
        // The factor i - 2 makes the drops on the left slant left, those on the right slant right,
        // and the middle one go straight up.
        cairo_line_to(cr, x + 0.06 * (i - 2), rise * 0.05 - 0.2 - (i % 2) * 0.05);
    }
    stroke(cr, hex(0xeef4ff, 0.9), 0.025);
    cairo_restore(cr);
}

// Hangs the lantern below the right grip, with the glow painted first so that it lies behind the
// metal and glass. The light it casts on the figure is added separately in drawHeldOver.
void lanternBody(cairo_t* cr, const Hands& h) {
    const P g = gripOf(h.right, h.rightAngle, h.size);
    const double top = g.y + 0.28;
    glow(cr, g.x, top + 0.3, 1.2, hex(0xfff0a0, 0.5));
    cairo_new_path(cr);
    // With y down, 0 to pi is the lower half of the circle. It bottoms out at g.y + 0.17, exactly
    // where the link to the cap begins.
    cairo_arc(cr, g.x, g.y + 0.05, 0.12, 0, M_PI);
    stroke(cr, hex(0x8a6a50), 0.025);
    cairo_move_to(cr, g.x, g.y + 0.17);
    cairo_line_to(cr, g.x, top);
    stroke(cr, hex(0x8a6a50), 0.025);
    roundedRect(cr, g.x - 0.17, top, 0.34, 0.08, 0.03);
    fillStroke(cr, hex(0xb08868), hex(0x7a5a40), kLw);
    roundedRect(cr, g.x - 0.15, top + 0.08, 0.3, 0.38, 0.1);
    cairo_pattern_t* p = cairo_pattern_create_radial(g.x, top + 0.3, 0.02, g.x, top + 0.3, 0.25);
    cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 0.98, 0.85);
    cairo_pattern_add_color_stop_rgb(p, 1, 1.0, 0.82, 0.45);
    cairo_set_source(cr, p);
    // Preserving the path lets the stroke below outline the same glass. The pattern can be
    // destroyed right after the fill because the context holds its own reference to it.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
    stroke(cr, hex(0xc98a40), kLw);
    for (int i = -1; i <= 1; i += 2) {
        cairo_move_to(cr, g.x + i * 0.06, top + 0.1);
        cairo_line_to(cr, g.x + i * 0.06, top + 0.44);
    }
    stroke(cr, hex(0xc98a40, 0.6), kLw * 0.8);
    ellipsePath(cr, g.x, top + 0.3, 0.035, 0.07);
    setColor(cr, hex(0xff9a30));
    cairo_fill(cr);
    roundedRect(cr, g.x - 0.13, top + 0.45, 0.26, 0.06, 0.03);
    fillStroke(cr, hex(0xb08868), hex(0x7a5a40), kLw);
}

// Centres the ring just below the midpoint of the grips. Its radius is fixed at 0.5, so moving the
// hands apart shifts the wreath but doesn't stretch it.
void wreathRing(cairo_t* cr, const Hands& h) {
    const P c = add(mid(gripOf(h.left, h.leftAngle, h.size), gripOf(h.right, h.rightAngle, h.size)), {0, 0.05});
    const double r = 0.5;
    cairo_arc(cr, c.x, c.y, r, 0, 2 * M_PI);
    stroke(cr, hex(0x8a6a40), 0.05);
    for (int i = 0; i < 16; ++i) {
        const double a = i * 2 * M_PI / 16;
        // Adding 90 degrees to the position angle would follow the ring exactly; 110 turns each
        // leaf 20 degrees off it, in the same sense all the way round.
        leafAt(cr, c.x + std::cos(a) * r, c.y + std::sin(a) * r, 0.18, a * 180 / M_PI + 110, hex(0x8fcf98));
    }
    for (int i = 0; i < 10; ++i) {
        // The 0.15 radian offset keeps the flowers from starting on the same spot as the first
        // leaf.
        const double a = i * 2 * M_PI / 10 + 0.15;
        flowerAt(cr, i % 6 + 1, c.x + std::cos(a) * r, c.y + std::sin(a) * r, 0.1, i * 36);
    }
    bow(cr, c.x, c.y + r + 0.02, 0.1, hex(0xff9fb8));
}

}  // namespace

// The bee 嗡嗡 (the story's little friend): a round striped body with two wings.
void drawBee(cairo_t* cr, double x, double y, double s, double angleDeg) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angleDeg * M_PI / 180);
    for (int sgn = -1; sgn <= 1; sgn += 2) {
        ellipsePath(cr, sgn * s * 0.25, -s * 0.55, s * 0.28, s * 0.38);
        setColor(cr, hex(0xffffff, 0.8));
        cairo_fill_preserve(cr);
        setColor(cr, hex(0x9fb8d8, 0.9));
        cairo_set_line_width(cr, s * 0.05);
        cairo_stroke(cr);
    }
    ellipsePath(cr, 0, 0, s * 0.55, s * 0.42);
    setColor(cr, hex(0xffd45a));
    cairo_fill_preserve(cr);
    // The stripes are plain bars taller than the body, cut to its shape by the clip. The inner
    // save and restore confine that clip; without them the outline, eye and cheek would be cut as
    // well.
    cairo_save(cr);
    cairo_clip(cr);
    for (int i = -1; i <= 1; i += 2) {
        cairo_rectangle(cr, i * s * 0.2 - s * 0.045, -s, s * 0.09, 2 * s);
    }
    setColor(cr, hex(0x8a6448));
    cairo_fill(cr);
    cairo_restore(cr);
    // Clipping used up the body's path, so it is built again for the outline, which also covers
    // the stripe ends.
    ellipsePath(cr, 0, 0, s * 0.55, s * 0.42);
    setColor(cr, hex(0xc08a40));
    cairo_set_line_width(cr, s * 0.06);
    cairo_stroke(cr);
    cairo_arc(cr, s * 0.36, -s * 0.08, s * 0.06, 0, 2 * M_PI);
    setColor(cr, hex(0x3a2a2a));
    cairo_fill(cr);
    glow(cr, s * 0.3, s * 0.12, s * 0.14, hex(0xff8fab, 0.7));
    cairo_restore(cr);
}

// Grows the flower up from groundY, with the bloom's centre 1.6 s above it. The stem, leaves and
// glows come first, then the outer and inner petals, and the golden heart last to cover where the
// petals meet.
void drawMoonFlower(cairo_t* cr, double x, double groundY, double s) {
    // stem and leaves
    const double top = groundY - s * 1.6;
    stem(cr, x, groundY, top, s * 0.15, s * 0.06, hex(0x6fae8a));
    leafShape(cr, x, groundY - s * 0.45, s * 0.55, -155, hex(0x8fcfa8));
    leafShape(cr, x, groundY - s * 0.75, s * 0.5, -25, hex(0x8fcfa8));
    glow(cr, x, top, s * 1.3, hex(0xf4f0ff, 0.55));
    glow(cr, x, top, s * 0.6, hex(0xfffbe0, 0.6));
    // two rings of long white petals opening round a golden heart
    for (int ring = 0; ring < 2; ++ring) {
        const int n = ring == 0 ? 10 : 7;
        const double len = s * (ring == 0 ? 0.62 : 0.42), wid = s * (ring == 0 ? 0.15 : 0.13);
        for (int i = 0; i < n; ++i) {
            // The inner ring has 7 petals against 10 and is turned by 0.3 radians, so its petals
            // don't line up with those behind.
            const double a = i * 2 * M_PI / n + ring * 0.3;
            cairo_save(cr);
            cairo_translate(cr, x, top);
            cairo_rotate(cr, a);
            cairo_scale(cr, 1, 0.55);  // seen a little from the side
            ellipsePath(cr, 0, -len * 0.55, wid, len * 0.55);
            // Restoring before painting keeps the petal's path but drops the rotation and scale.
            // The gradient therefore runs down the whole bloom rather than along each petal, and
            // the outline has an even width.
            cairo_restore(cr);
            fillVertical(cr, top - len, top + len, {{0, pal::white}, {1, hex(0xe6e0fa)}}, true);
            setColor(cr, hex(0xb8a8e0, 0.9));
            // The outline never gets thinner than one unit: s = 40 would give 0.6 and is raised to
            // 1, while s = 100 gives 1.5.
            cairo_set_line_width(cr, std::max(1.0, s * 0.015));
            cairo_stroke(cr);
        }
    }
    glow(cr, x, top, s * 0.16, hex(0xfff2a0));
    cairo_arc(cr, x, top, s * 0.07, 0, 2 * M_PI);
    setColor(cr, hex(0xffe27a));
    cairo_fill(cr);
    for (int i = 0; i < 5; ++i)
        sparkle(cr, x + std::cos(i * 1.3) * s * 0.8, top - s * 0.2 + std::sin(i * 1.7) * s * 0.6, s * 0.05,
                hex(0xffffff, 0.9));
}

// Only the basket belongs to this pass. The bunch that goes with it is drawn by drawHeldFront, so
// both calls are needed for the complete pair.
void drawHeldBehind(cairo_t* cr, Held held, const Hands& h) {
    if (held == Held::basketAndBunch) basket(cr, h);
}

void drawHeldFront(cairo_t* cr, Held held, const Hands& h) {
    // Props missing here, such as the daisy and the butterfly, draw nothing in this pass and are
    // handled in drawHeldOver.
    switch (held) {
        case Held::wateringCan: wateringCan(cr, h); break;
        case Held::letter: letter(cr, h); break;
        case Held::basketAndBunch: bunch(cr, h); break;
        case Held::umbrella: umbrellaShaft(cr, h); break;
        case Held::lantern: lanternBody(cr, h); break;
        case Held::wreath: wreathRing(cr, h); break;
        default: break;
    }
}

void drawHeldOver(cairo_t* cr, Held held, const Hands& h) {
    switch (held) {
        case Held::daisy: daisyStem(cr, h); break;
        case Held::butterfly: {
            // Goes 1.05 hand sizes from the wrist, well past the 0.42 used for a grip, so the
            // butterfly hovers over the fingertips instead of the fist.
            const P tip{h.right.x + std::cos(h.rightAngle) * h.size * 1.05,
                        h.right.y + std::sin(h.rightAngle) * h.size * 1.05};
            butterfly(cr, tip.x + 0.02, tip.y - 0.12, 0.24, 12);
            break;
        }
        case Held::umbrella: umbrellaCanopy(cr, h); break;
        case Held::sleepingBee: {
            // Uses the wrists themselves, not the grips, so the bee lies midway between them. The
            // scarf comes after the bee in order to lie across its body.
            const P c = mid(h.left, h.right);
            const P at{c.x, c.y - 0.06 + h.size * 0.05};
            drawBee(cr, at.x, at.y, 0.19, -8);
            roundedRect(cr, at.x - 0.1, at.y - 0.03, 0.2, 0.09, 0.04);  // its little yellow scarf
            fillStroke(cr, hex(0xffe27a), hex(0xc0a040), 0.01);
            // Four points make a small letter Z above the bee, drawn as a path so that no font is
            // involved.
            cairo_move_to(cr, at.x + 0.14, at.y - 0.2);
            cairo_line_to(cr, at.x + 0.2, at.y - 0.2);
            cairo_line_to(cr, at.x + 0.14, at.y - 0.14);
            cairo_line_to(cr, at.x + 0.2, at.y - 0.14);
            stroke(cr, hex(0x9a88c8, 0.8), 0.014);
            break;
        }
        case Held::lantern: {
            // its warm light on her face and hands
            softSpot(cr, 0.2, h.headY + 0.25, 0.5, 0.4, hex(0xffd98a, 0.18));
            softSpot(cr, h.right.x, h.right.y + 0.4, 0.6, 0.6, hex(0xfff0a0, 0.25));
            break;
        }
        default: break;
    }
}

}  // namespace assetgen::figure
