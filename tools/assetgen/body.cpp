// Lei's body: legs, dress, arms and sleeves around the head and the hands, by age and outfit.
#include <algorithm>
#include <cmath>

#include "figure.h"
#include "figure_util.h"
#include "props.h"

namespace assetgen::figure {
namespace {

// Stroke widths are in head units like the rest of the body, so the outline grows with the figure:
// at 55 pixels to a head it is about 0.9 pixels wide.
const double kLw = 0.016;

// Landmarks of the body, in head units from the point between her feet (y up is negative).
struct Body {
    // N is her height counted in heads and sets the drawing scale. t blends the proportions: the
    // first number of a lerp holds at 0, the second at 1.
    double N, t;
    double headC, chin, shoulderY, waistY, crotchY;
    // These are half widths, measured from the middle line x = 0 to one side.
    double neckW, sw, ww, hip;
    double upper, fore, hand;
    // The r values are limb radii at the joints; ankleX is the distance of an ankle from the
    // middle line.
    double rShoulder, rElbow, rWrist;
    double rThigh, rKnee, rAnkle, ankleX;
};

// The order matters: the shoulders hang from the chin, and the waist is placed between shoulders
// and crotch, so both must be set first. With N = 6 and t = 1 the chin is at -5, the shoulders at
// -4.76, the crotch at -2.82 and the waist at -4.76 + 1.94 * 0.58, about -3.63.
Body bodyOf(int age) {
    Body b;
    b.N = headsTall(age);
    b.t = grown(age);
    const double t = b.t;
    b.headC = -b.N + 0.5;
    b.chin = -b.N + 1.0;
    b.shoulderY = b.chin + lerp(0.07, 0.24, t);
    b.crotchY = -b.N * lerp(0.3, 0.47, t);
    b.waistY = b.shoulderY + (b.crotchY - b.shoulderY) * lerp(0.62, 0.58, t);
    b.neckW = lerp(0.13, 0.095, t);
    // Shoulders widen while the waist narrows: 0.36 against 0.34 is nearly a straight body at t =
    // 0, 0.5 against 0.23 a clear waist at t = 1.
    b.sw = lerp(0.36, 0.5, t);
    b.ww = lerp(0.34, 0.23, t);
    b.hip = lerp(0.36, 0.4, t);
    b.upper = lerp(0.58, 1.2, t);
    b.fore = lerp(0.5, 1.05, t);
    b.hand = lerp(0.26, 0.4, t);
    b.rShoulder = lerp(0.11, 0.095, t);
    b.rElbow = lerp(0.095, 0.075, t);
    b.rWrist = lerp(0.085, 0.058, t);
    b.rThigh = lerp(0.15, 0.13, t);
    b.rKnee = lerp(0.12, 0.085, t);
    b.rAnkle = lerp(0.1, 0.06, t);
    b.ankleX = lerp(0.17, 0.15, t);
    return b;
}

// Blends towards a muted plum instead of black, which keeps outlines and shadows tinted; k is the
// share of plum.
Rgb darker(Rgb c, double k) { return mix(c, hex(0x6a4050), k); }

void legsAndShoes(cairo_t* cr, const Figure& f, const Body& b) {
    const bool tights = f.outfit.extra == Extra::coat;
    const Rgb leg = tights ? hex(0xe9e2fb) : kSkin;
    for (int s = -1; s <= 1; s += 2) {
        // from the girl on she stands with her weight on one leg: the other foot steps in and its knee
        // bends a little towards it, so she does not stand like a doll
        const double rest = s < 0 ? b.t : 0;
        // The hip joint starts 0.15 above the crotch, where the dress, painted later, goes over
        // the top of the leg.
        const P hipJ{s * b.hip * 0.45, b.crotchY - 0.15};
        // At t = 1 the standing ankle is at x 0.15, y -0.13, while the resting one comes in to x
        // -0.0675 and lifts to y -0.17. At t = 0 the two legs mirror each other.
        const P ankle{s * b.ankleX * (1 - 0.55 * rest), -0.13 - 0.04 * rest};
        const P knee{s * (b.hip * 0.42 + b.ankleX) / 2 * 0.95 + 0.06 * rest, (hipJ.y + ankle.y) / 2};
        drawLimb(cr, {hipJ, knee, ankle}, {b.rThigh, b.rKnee, b.rAnkle}, leg, tights ? hex(0xb9a8e0) : kSkinLine,
                 kLw);
        // Boots and shoes are placed from the ankle's x but use fixed heights near y = 0, so the
        // lifted resting foot still meets the ground.
        if (f.boots) {
            const Rgb boot = f.outfit.extra == Extra::raincoat ? hex(0xffd84a) : hex(0xf2e6dc);
            const Rgb bootLine = f.outfit.extra == Extra::raincoat ? hex(0xc09a20) : hex(0xb0907a);
            cairo_new_path(cr);
            cairo_move_to(cr, ankle.x - b.rAnkle * 1.5, -0.55);
            cairo_line_to(cr, ankle.x + b.rAnkle * 1.5, -0.55);
            cairo_line_to(cr, ankle.x + b.rAnkle * 1.4 + s * 0.06, -0.09);
            cairo_curve_to(cr, ankle.x + s * 0.22, -0.08, ankle.x + s * 0.22, 0.0, ankle.x + s * 0.12, 0.0);
            cairo_line_to(cr, ankle.x - s * 0.12, 0.0);
            cairo_curve_to(cr, ankle.x - s * 0.16, 0, ankle.x - s * 0.16, -0.08, ankle.x - b.rAnkle * 1.5, -0.1);
            cairo_close_path(cr);
            fillGradient(cr, -0.55, 0, mix(boot, pal::white, 0.3), boot);
            stroke(cr, bootLine, kLw);
            roundedRect(cr, ankle.x - b.rAnkle * 1.6, -0.6, b.rAnkle * 3.2, 0.09, 0.04);
            fillStroke(cr, f.outfit.extra == Extra::coat ? pal::white : mix(boot, pal::white, 0.4), bootLine, kLw);
        } else {
            // A nearly white trim would give pale shoes, so the dress colour is taken then. White
            // sums to 3.0 and passes the 2.9 limit; a pink of 1.0, 0.6, 0.7 sums to 2.3 and stays
            // the shoe colour.
            const Rgb shoe = darker(f.outfit.trim.r + f.outfit.trim.g + f.outfit.trim.b > 2.9 ? f.outfit.dress
                                                                                            : f.outfit.trim,
                                    0.3);
            ellipsePath(cr, ankle.x + s * 0.05, -0.065, lerp(0.15, 0.17, b.t), 0.075);
            fillGradient(cr, -0.14, 0, mix(shoe, pal::white, 0.35), shoe);
            stroke(cr, darker(shoe, 0.4), kLw);
            ellipsePath(cr, ankle.x + s * 0.02, -0.1, 0.05, 0.018);
            setColor(cr, hex(0xffffff, 0.6));
            cairo_fill(cr);
        }
    }
}

// Light from the upper left: the cloth darkens towards its right side (the path is kept for the outline).
void sideShade(cairo_t* cr, double halfWidth) {
    const Rgb shade{0.42, 0.25, 0.31};
    // The span is centred on x = 0, so this suits shapes that are symmetric about the middle line.
    // Between 0.45 and 0.7 both tints have alpha 0, which leaves the cloth's own gradient
    // untouched there and hides the change from white to shade.
    fillLinear(cr, -halfWidth, 0, halfWidth, 0,
               {{0, withAlpha(pal::white, 0.18)}, {0.45, withAlpha(pal::white, 0)}, {0.7, withAlpha(shade, 0)},
                {1, withAlpha(shade, 0.16)}},
               true);
}

// The skirt flares by 0.17 for each unit it falls below the waist: with hip 0.4 and a hem 2 units
// down, the half width is 0.4 + 0.12 + 0.34 = 0.86.
double hemHalfWidth(const Body& b, double hemY) { return b.hip + 0.12 + (hemY - b.waistY) * 0.17; }

// Paints from the skirt up and then outwards: the bodice overlaps the skirt's top, the ribbon
// covers that seam, and the collar and the outfit's extra pieces go on last. Moving a step earlier
// would let a later fill hide it.
void dress(cairo_t* cr, const Figure& f, const Body& b, double hemY) {
    const Outfit& o = f.outfit;
    const double hh = hemHalfWidth(b, hemY);
    const double sy = b.shoulderY;
    const Rgb line = darker(o.dress, 0.4);
    // skirt, with a softly waved hem
    cairo_new_path(cr);
    cairo_move_to(cr, -b.ww * 1.02, b.waistY);
    cairo_curve_to(cr, -b.ww * 1.4, b.waistY + (hemY - b.waistY) * 0.35, -hh * 0.98, hemY - (hemY - b.waistY) * 0.25,
                   -hh, hemY);
    const int waves = 6;
    // The waves divide the width 2 * hh evenly, so the last one ends at x = hh, where the right
    // side begins. With hh = 0.9 a wave is 0.3 wide; control points 0.06 below the hem make it dip
    // by 0.045.
    for (int i = 0; i < waves; ++i) {
        const double x0 = -hh + i * 2 * hh / waves, x1 = x0 + 2 * hh / waves;
        cairo_curve_to(cr, x0 + (x1 - x0) * 0.25, hemY + 0.06, x0 + (x1 - x0) * 0.75, hemY + 0.06, x1, hemY);
    }
    cairo_curve_to(cr, hh * 0.98, hemY - (hemY - b.waistY) * 0.25, b.ww * 1.4, b.waistY + (hemY - b.waistY) * 0.35,
                   b.ww * 1.02, b.waistY);
    cairo_close_path(cr);
    // The fill has to leave the path in place, because the side shade and the outline below reuse
    // it.
    fillGradient(cr, b.waistY, hemY, mix(o.dress, pal::white, 0.25), darker(o.dress, 0.08));
    sideShade(cr, hh);
    stroke(cr, line, kLw);
    // folds falling from the waist
    for (int i = -2; i <= 2; ++i) {
        // The middle fold is left out, which keeps the front clear. The other four fan out from
        // 0.35 and 0.7 of the waist's half width to 0.42 and 0.84 of the hem's.
        if (i == 0) continue;
        const double x0 = i * b.ww * 0.35, x1 = i * hh * 0.42;
        cairo_move_to(cr, x0, b.waistY + 0.08);
        cairo_curve_to(cr, x0 * 1.1, b.waistY + (hemY - b.waistY) * 0.5, x1 * 0.95, hemY - 0.3, x1, hemY + 0.02);
    }
    stroke(cr, withAlpha(line, 0.35), kLw * 0.8);
    // a trim band just above the hem
    cairo_new_path(cr);
    cairo_move_to(cr, -hh * 0.97, hemY - 0.07);
    cairo_curve_to(cr, -hh * 0.3, hemY - 0.03, hh * 0.3, hemY - 0.03, hh * 0.97, hemY - 0.07);
    stroke(cr, o.extra == Extra::coat ? pal::white : o.trim, o.extra == Extra::coat ? 0.12 : 0.045);
    if (o.extra == Extra::coat)  // fur along the hem
        for (int i = 0; i <= 12; ++i) {
            // Thirteen overlapping puffs run from -hh to hh, with the odd ones 0.02 lower so that
            // the fur has an uneven edge.
            cairo_arc(cr, -hh + i * hh / 6, hemY - 0.04 + (i % 2) * 0.02, 0.055, 0, 2 * M_PI);
            setColor(cr, pal::white);
            cairo_fill(cr);
        }
    // bodice from the shoulders to the waist
    cairo_new_path(cr);
    cairo_move_to(cr, -b.neckW * 1.3, sy - 0.03);
    cairo_curve_to(cr, -b.sw * 0.7, sy - 0.02, -b.sw, sy + 0.02, -b.sw, sy + 0.14);
    cairo_curve_to(cr, -b.sw * 0.98, sy + 0.35, -b.ww * 1.1, b.waistY - 0.3, -b.ww, b.waistY + 0.02);
    cairo_line_to(cr, b.ww, b.waistY + 0.02);
    cairo_curve_to(cr, b.ww * 1.1, b.waistY - 0.3, b.sw * 0.98, sy + 0.35, b.sw, sy + 0.14);
    cairo_curve_to(cr, b.sw, sy + 0.02, b.sw * 0.7, sy - 0.02, b.neckW * 1.3, sy - 0.03);
    cairo_close_path(cr);
    fillGradient(cr, sy, b.waistY, mix(o.dress, pal::white, 0.3), o.dress);
    sideShade(cr, b.sw);
    stroke(cr, line, kLw);
    // waist ribbon
    if (o.extra != Extra::raincoat && o.extra != Extra::coat) {
        // The ribbon reaches 0.05 above and below the waist and so hides the bodice's lower edge
        // at 0.02 below it.
        roundedRect(cr, -b.ww * 1.06, b.waistY - 0.05, b.ww * 2.12, 0.1, 0.04);
        fillStroke(cr, o.trim, darker(o.trim, 0.35), kLw * 0.8);
    }
    // collar
    if (o.extra != Extra::scarf) {
        // Two mirrored halves meet at the middle, 0.08 below the shoulder line.
        for (int s = -1; s <= 1; s += 2) {
            cairo_new_path(cr);
            cairo_move_to(cr, 0, sy + 0.08);
            cairo_curve_to(cr, s * 0.04, sy + 0.2, s * b.sw * 0.55, sy + 0.2, s * b.sw * 0.62, sy + 0.02);
            cairo_curve_to(cr, s * b.sw * 0.45, sy - 0.04, s * b.neckW, sy - 0.04, 0, sy + 0.08);
            cairo_close_path(cr);
            const Rgb c = o.extra == Extra::coat ? pal::white : o.trim;
            fillStroke(cr, c, darker(c, 0.3), kLw * 0.8);
        }
    }
    switch (o.extra) {
        case Extra::apron: {
            // The bib ends 0.02 below the waist, exactly where the apron's skirt begins. That
            // skirt stops 0.1 above the hem, leaving the trim band visible.
            roundedRect(cr, -b.ww * 0.75, b.waistY - 0.38, b.ww * 1.5, 0.4, 0.06);
            fillStroke(cr, hex(0xffffff, 0.95), hex(0xe0a0b0), kLw);
            cairo_new_path(cr);
            cairo_move_to(cr, -b.ww * 0.95, b.waistY + 0.02);
            cairo_line_to(cr, b.ww * 0.95, b.waistY + 0.02);
            cairo_curve_to(cr, hh * 0.7, hemY - 0.3, hh * 0.68, hemY - 0.12, hh * 0.6, hemY - 0.1);
            cairo_line_to(cr, -hh * 0.6, hemY - 0.1);
            cairo_curve_to(cr, -hh * 0.68, hemY - 0.12, -hh * 0.7, hemY - 0.3, -b.ww * 0.95, b.waistY + 0.02);
            cairo_close_path(cr);
            fillStroke(cr, hex(0xffffff, 0.95), hex(0xe0a0b0), kLw);
            roundedRect(cr, -0.16, (b.waistY + hemY) / 2 - 0.08, 0.32, 0.22, 0.05);
            fillStroke(cr, hex(0xffe3ec), hex(0xe0a0b0), kLw * 0.8);
            // The pocket runs from 0.08 above to 0.14 below the midpoint of waist and hem, so its
            // centre, and the heart's, is 0.03 below that midpoint.
            heartPath(cr, 0, (b.waistY + hemY) / 2 + 0.03, 0.12);
            setColor(cr, hex(0xff8fab));
            cairo_fill(cr);
            break;
        }
        case Extra::raincoat:
        case Extra::coat: {
            cairo_move_to(cr, 0, sy + 0.12);
            cairo_line_to(cr, 0, hemY - 0.05);
            stroke(cr, withAlpha(line, 0.5), kLw);
            for (int i = 0; i < 4; ++i) {
                // The spacing follows the torso's length. With shoulders at -4.76 and waist at
                // -3.63 it is about 0.38, and the fourth button lands about 0.32 below the waist.
                const double y = sy + 0.3 + i * (b.waistY - sy + 0.4) / 4;
                cairo_arc(cr, 0.07, y, 0.04, 0, 2 * M_PI);
                fillStroke(cr, o.extra == Extra::coat ? hex(0xffc6d6) : hex(0xfffbe0), line, kLw * 0.7);
            }
            break;
        }
        case Extra::gown: {  // a sash of little stars and a crescent brooch
            // The sine bends the row: the third star is highest, about 0.43 above the hem, and the
            // sixth lowest, about 0.27 above it.
            for (int i = 0; i < 7; ++i)
                starAt(cr, -hh * 0.75 + i * hh * 0.25, hemY - 0.35 - std::sin(i * 0.9) * 0.08, 0.045,
                         hex(0xffe9a0));
            cairo_new_path(cr);
            cairo_arc(cr, 0, sy + 0.2, 0.07, 0, 2 * M_PI);
            cairo_new_sub_path(cr);
            cairo_arc_negative(cr, 0.03, sy + 0.18, 0.06, 2 * M_PI, 0);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            setColor(cr, hex(0xffd86a));
            cairo_fill(cr);
            // The fill rule is part of cairo's state and no save surrounds it here, so it must be
            // put back or later fills would use even-odd.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            break;
        }
        default: break;
    }
}

// Goes over the finished dress, in place of the collar that dress leaves out for this outfit. The
// wrap crosses both shoulders and the tail hangs to the right of the middle.
void scarf(cairo_t* cr, const Body& b) {
    const Rgb wool = hex(0xf5c06a), line = hex(0xc08a40);
    const double sy = b.shoulderY;
    roundedRect(cr, -b.sw * 0.78, sy - 0.12, b.sw * 1.56, 0.24, 0.11);
    fillStroke(cr, wool, line, kLw);
    roundedRect(cr, b.sw * 0.12, sy + 0.02, 0.2, 0.75, 0.06);
    fillStroke(cr, wool, line, kLw);
    for (int i = 0; i < 3; ++i) {  // knitted stripes and a fringe
        cairo_move_to(cr, b.sw * 0.12, sy + 0.2 + i * 0.18);
        cairo_line_to(cr, b.sw * 0.12 + 0.2, sy + 0.2 + i * 0.18);
    }
    for (int i = 0; i < 4; ++i) {
        // The fringe starts where the tail ends, 0.77 below the shoulder line. It shares one path
        // and one stroke with the stripes above.
        cairo_move_to(cr, b.sw * 0.12 + 0.03 + i * 0.045, sy + 0.77);
        cairo_line_to(cr, b.sw * 0.12 + 0.03 + i * 0.045, sy + 0.86);
    }
    stroke(cr, hex(0xe98a6a), 0.022);
    for (int i = -3; i <= 3; ++i) {
        cairo_move_to(cr, i * b.sw * 0.2, sy - 0.1);
        cairo_line_to(cr, i * b.sw * 0.2 + 0.03, sy + 0.1);
    }
    stroke(cr, withAlpha(line, 0.4), kLw * 0.7);
}

void hood(cairo_t* cr, const Body& b) {  // the raincoat's hood, down behind her shoulders
    ellipsePath(cr, 0, b.shoulderY - 0.05, b.sw * 0.95, 0.3);
    fillStroke(cr, hex(0xffe14f), hex(0xc09a20), kLw);
}

struct Arm {
    P shoulder, elbow, wrist;
    // Direction of the forearm in radians, with y pointing down: 0 is to the right, pi / 2
    // straight down. The cuff and the hand are turned by it.
    double angle;
};

// Finds the elbow first, then lays the forearm from it towards the target. side is -1 for the arm
// on the left of the picture and 1 for the right. At t = 1 the arm is 2.25 long, so a low target
// nearer than about 1.91 counts as held in front.
Arm reach(const Body& b, double side, P target) {
    Arm a;
    a.shoulder = {side * (b.sw - b.rShoulder * 0.6), b.shoulderY + 0.12};
    const double dist = len(sub(target, a.shoulder));
    if (target.y > a.shoulder.y + 0.1 && dist < 0.85 * (b.upper + b.fore)) {
        // hands held in front of her: the upper arm hangs down and a little out, the forearm comes
        // towards the viewer (so it looks shorter) instead of the elbow sticking out sideways
        const P hang{side * b.upper * 0.3 + (target.x - a.shoulder.x) * 0.15, b.upper};
        // Rescaling keeps the upper arm at its full length, so just the forearm is shortened. hang
        // cannot have length zero, since its y is the upper arm's length.
        a.elbow = add(a.shoulder, scale(hang, b.upper / len(hang)));
    } else {
        const P e1 = elbowFor(a.shoulder, target, b.upper, b.fore, 1);
        const P e2 = elbowFor(a.shoulder, target, b.upper, b.fore, -1);
        // Multiplying by side makes "further out" the larger number for both arms: on the left,
        // elbows at -0.9 and -0.3 compare as 0.9 and 0.3, and the first is taken.
        a.elbow = side * e1.x > side * e2.x ? e1 : e2;  // raised or reaching arms bend outwards
    }
    const double th = std::atan2(target.y - a.elbow.y, target.x - a.elbow.x);
    // The wrist stops at the forearm's length when the target is too far: with 1.05 of forearm, a
    // target 0.7 away is reached, one 1.4 away is missed by 0.35. Later drawing must therefore use
    // the wrist, not the target.
    const double d = std::min(len(sub(target, a.elbow)), b.fore);
    a.wrist = {a.elbow.x + std::cos(th) * d, a.elbow.y + std::sin(th) * d};
    a.angle = th;
    return a;
}

void drawArm(cairo_t* cr, const Figure& f, const Body& b, const Arm& a) {
    const Outfit& o = f.outfit;
    const Rgb sleeve = mix(o.dress, pal::white, 0.15), line = darker(o.dress, 0.4);
    switch (o.sleeve) {
        case Sleeve::long_: {
            // A long sleeve replaces the skin, so it is drawn a little thicker than the bare arm.
            drawLimb(cr, {a.shoulder, a.elbow, a.wrist}, {b.rShoulder + 0.035, b.rElbow + 0.035, b.rWrist + 0.04},
                     sleeve, line, kLw);
            const Rgb cuff = o.extra == Extra::coat ? pal::white : o.trim;
            const P c = {a.wrist.x - std::cos(a.angle) * 0.05, a.wrist.y - std::sin(a.angle) * 0.05};
            limbPath(cr, c, a.wrist, b.rWrist + 0.055, b.rWrist + 0.055);
            fillStroke(cr, cuff, darker(cuff, 0.3), kLw * 0.8);
            break;
        }
        case Sleeve::flare: {
            drawLimb(cr, {a.shoulder, a.elbow, a.wrist}, {b.rShoulder, b.rElbow, b.rWrist}, kSkin, kSkinLine, kLw);
            // The sleeve is partly transparent and lies over a complete bare arm that shows
            // through. It opens from 0.03 extra at the shoulder to 0.13 at the wrist.
            drawLimb(cr, {a.shoulder, a.elbow, a.wrist}, {b.rShoulder + 0.03, b.rElbow + 0.05, b.rWrist + 0.13},
                     withAlpha(sleeve, 0.82), withAlpha(line, 0.8), kLw);
            break;
        }
        default: {
            drawLimb(cr, {a.shoulder, a.elbow, a.wrist}, {b.rShoulder, b.rElbow, b.rWrist}, kSkin, kSkinLine, kLw);
            // a puffed sleeve over the top of the arm
            const P dir = sub(a.elbow, a.shoulder);
            const double th = std::atan2(dir.y, dir.x);
            const P c = add(a.shoulder, scale(dir, 0.22));
            cairo_save(cr);
            cairo_translate(cr, c.x, c.y);
            // From here x runs along the upper arm, so the puff, its shading and the trim band
            // near its lower end follow the arm at whatever angle it is held.
            cairo_rotate(cr, th);
            ellipsePath(cr, 0, 0, b.upper * 0.3, b.rShoulder * 1.9);
            fillGradient(cr, -b.rShoulder * 2, b.rShoulder * 2, mix(sleeve, pal::white, 0.3), sleeve);
            stroke(cr, line, kLw);
            cairo_move_to(cr, b.upper * 0.27, -b.rShoulder * 1.2);
            cairo_line_to(cr, b.upper * 0.27, b.rShoulder * 1.2);
            stroke(cr, o.trim, 0.035);
            cairo_restore(cr);
            break;
        }
    }
}

void neck(cairo_t* cr, const Body& b) {
    limbPath(cr, {0, b.chin - 0.2}, {0, b.shoulderY + 0.04}, b.neckW, b.neckW * 1.1);
    fillStroke(cr, kSkin, kSkinLine, kLw);
    // the chin's shadow on the neck
    cairo_save(cr);
    limbPath(cr, {0, b.chin - 0.2}, {0, b.shoulderY + 0.04}, b.neckW, b.neckW * 1.1);
    // The neck's outline is built again as a clip, so the shadow cannot spill past its sides. The
    // restore below lifts the clip, which would otherwise cut off the rest of the figure.
    cairo_clip(cr);
    ellipsePath(cr, 0, b.chin - 0.02, b.neckW * 1.6, 0.08);
    setColor(cr, withAlpha(kSkinShade, 0.9));
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace

// (cx, footY) is the point between her feet and height runs from there to the top of the head, in
// the caller's units. With height 330 and N = 6 one head unit becomes 55, and the parts below are
// drawn in those units.
void drawFigure(cairo_t* cr, const Figure& f, double cx, double footY, double height) {
    const Body b = bodyOf(f.age);
    const double u = height / b.N;
    cairo_save(cr);
    cairo_translate(cr, cx, footY);
    cairo_scale(cr, u, u);
    groundShadow(cr, 0, -0.02, lerp(0.6, 0.75, b.t), 0.14, 0.28);
    // skirt is the share of the way from waist to ground: a waist at -3.6 and a skirt of 0.6 put
    // the hem at -1.44.
    const double hemY = b.waistY + (0 - b.waistY) * f.outfit.skirt;
    // Works on a copy, so that the head's age can be made to match the body's without changing the
    // caller's figure.
    Head head = f.head;
    head.age = f.age;

    // back to front: hair behind, the hood, legs, dress, neck, arms, what she holds, hands, head
    cairo_save(cr);
    cairo_translate(cr, 0, b.headC);
    // The hair behind turns about the head's centre by half the tilt, so it trails the head, which
    // takes the full angle below.
    cairo_rotate(cr, head.tilt * 0.5);
    drawBackHair(cr, head);
    cairo_restore(cr);
    if (f.outfit.extra == Extra::raincoat) hood(cr, b);
    legsAndShoes(cr, f, b);
    // The neck comes before the dress, so the bodice and collar cover its lower end; the head,
    // painted later, covers the upper one.
    neck(cr, b);
    dress(cr, f, b, hemY);
    if (f.outfit.extra == Extra::scarf) scarf(cr, b);

    // Both arms are solved before either is drawn, because the held thing's back layer needs both
    // wrists and lies under the arms. Its front layer goes over the arms but under the hands.
    const Arm left = reach(b, -1, f.handL), right = reach(b, 1, f.handR);
    Hands hands{left.wrist, right.wrist, left.angle, right.angle, b.hand, b.headC};
    drawHeldBehind(cr, f.held, hands);
    drawArm(cr, f, b, left);
    drawArm(cr, f, b, right);
    drawHeldFront(cr, f.held, hands);
    // Clasped hands need both grips folded; with a single folded grip the two hands are drawn
    // separately. The clasp sits between the wrists, and its two ovals overlap: for a hand of 0.4
    // their centres are 0.16 apart and their half widths 0.12.
    if (f.gripL == Grip::folded && f.gripR == Grip::folded) {
        const P at = mid(left.wrist, right.wrist);
        cairo_save(cr);
        cairo_translate(cr, at.x, at.y - b.hand * 0.3);
        for (int s = -1; s <= 1; s += 2) {
            ellipsePath(cr, s * b.hand * 0.2, 0, b.hand * 0.3, b.hand * 0.42);
            fillStroke(cr, kSkin, kSkinLine, 0.012);
        }
        for (int i = 0; i < 3; ++i) {
            cairo_move_to(cr, -b.hand * 0.32, -b.hand * 0.15 + i * b.hand * 0.13);
            cairo_curve_to(cr, -b.hand * 0.1, -b.hand * 0.2 + i * b.hand * 0.13, b.hand * 0.15,
                           -b.hand * 0.18 + i * b.hand * 0.13, b.hand * 0.34, -b.hand * 0.08 + i * b.hand * 0.13);
        }
        stroke(cr, withAlpha(kSkinLine, 0.8), 0.009);
        cairo_restore(cr);
    } else {
        drawHand(cr, left.wrist, left.angle, b.hand, f.gripL, true);
        drawHand(cr, right.wrist, right.angle, b.hand, f.gripR, false);
    }

    cairo_save(cr);
    cairo_translate(cr, 0, b.headC);
    cairo_rotate(cr, head.tilt);
    drawHead(cr, head);
    cairo_restore(cr);
    // This layer follows the head, so a held thing can pass in front of her face and hair.
    drawHeldOver(cr, f.held, hands);
    cairo_restore(cr);
}

}  // namespace assetgen::figure
