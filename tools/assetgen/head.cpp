/*
 * Paints the head, its hair and the hands with cairo in head units, with y growing downward and
 * the head's centre as origin. An age becomes a set of face measures and a blend value from 0 to
 * 1, and nearly every coordinate is a multiple of those, so the same code serves all ages. The
 * drawing is layered: back hair comes through its own call, before the body, then drawHead lays
 * tails, skin, features, fringe and hat over one another. Mood selects the shapes of eyes, brows
 * and mouth, while the hair style selects lengths and ornaments. Nothing is remembered between
 * calls except what the cairo context holds.
 */
#include "figure.h"
#include "figure_util.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace assetgen::figure {
namespace {

// Her hair is a warm chestnut brown in every picture of her, from the baby to the young woman.
const Rgb kHair = hex(0xa86a44);
// Used for highlights. The fills run from kHair down to kHairDark, and kHairLine serves the
// outlines, the fine strands and the brows.
const Rgb kHairLight = hex(0xd9a27a);
const Rgb kHairDark = hex(0x7e4a2c);
const Rgb kHairLine = hex(0x5e3520);
const Rgb kLash = hex(0x4e2a38);
// The iris darkens toward the top, where the lid would shade it, and runs to the pink below.
const Rgb kIrisTop = hex(0x6e2f4c);
const Rgb kIrisBottom = hex(0xe58aa8);

// ---- face ----

struct FaceMetrics {
    double hw;      // half the head's width
    // The left eye uses -ex. Both heights are positive because the eyes sit below the head's
    // centre.
    double ex, ey;  // eye centre (x of the right eye)
    double ew, eh;  // eye half width and half height
    // Its height only; the mouth is always centred on x = 0.
    double my;      // mouth
};

// The new-born has a fixed set of measures; from age 1 they blend by grown(). At age 5, t = 3 / 9,
// so hw = 0.48 - 0.07 / 3, about 0.457, and ey = 0.11. The eyes thus move up as she grows. The
// values are positional and must follow the field order of FaceMetrics.
FaceMetrics metricsOf(int age) {
    if (age <= 0) return {0.5, 0.2, 0.12, 0.09, 0.08, 0.3};
    const double t = grown(age);
    return {lerp(0.48, 0.41, t), lerp(0.2, 0.185, t), lerp(0.13, 0.07, t), lerp(0.085, 0.078, t),
            lerp(0.105, 0.088, t), lerp(0.3, 0.31, t)};
}

void facePath(cairo_t* cr, const FaceMetrics& m, double t) {
    const double hw = m.hw;
    cairo_new_path(cr);
    cairo_move_to(cr, -hw, 0);
    cairo_curve_to(cr, -hw, -0.3, -hw * 0.6, -0.5, 0, -0.5);
    cairo_curve_to(cr, hw * 0.6, -0.5, hw, -0.3, hw, 0);
    // cheek and chin: round for a child, a soft point for the young woman
    cairo_curve_to(cr, hw, lerp(0.32, 0.2, t), hw * lerp(0.62, 0.42, t), lerp(0.5, 0.46, t), 0, 0.5);
    // Mirrors the right cheek, so both curves must change together. At t = 0 the control point
    // beside the chin lies at 0.5, level with it, and the two sides meet smoothly; at t = 1 it
    // lies at 0.46, so they meet at an angle and form the point.
    cairo_curve_to(cr, -hw * lerp(0.62, 0.42, t), lerp(0.5, 0.46, t), -hw, lerp(0.32, 0.2, t), -hw, 0);
    cairo_close_path(cr);
}

// One eye at (x, y); s = +1 for the picture's right eye. Open eyes carry an iris with two lights.
void eye(cairo_t* cr, const FaceMetrics& m, double s, const Head& h) {
    // Every offset below is a multiple of the half width a or half height b, so the eye keeps its
    // shape at any age. Multiplying by s turns a detail toward the outer corner on both sides.
    const double x = s * m.ex, y = m.ey, a = m.ew, b = m.eh;
    const double lw = 0.02;
    switch (h.mood) {
        case Mood::asleep: {  // closed and relaxed: a low curve with two lashes
            cairo_new_path(cr);
            cairo_move_to(cr, x - a, y);
            cairo_curve_to(cr, x - a * 0.4, y + b * 0.6, x + a * 0.4, y + b * 0.6, x + a, y);
            stroke(cr, kLash, lw * 1.2);
            // The factor s puts the lash at the outer corner of either eye. The earlier stroke
            // emptied the path, so this piece gets its own width.
            cairo_move_to(cr, x + s * a * 0.8, y + b * 0.2);
            cairo_line_to(cr, x + s * a * 1.1, y + b * 0.45);
            stroke(cr, kLash, lw * 0.8);
            return;
        }
        case Mood::grin:
        case Mood::tender: {  // smiling eyes closed into arches
            cairo_new_path(cr);
            cairo_move_to(cr, x - a, y + b * 0.25);
            cairo_curve_to(cr, x - a * 0.5, y - b * 0.7, x + a * 0.5, y - b * 0.7, x + a, y + b * 0.25);
            stroke(cr, kLash, lw * 1.3);
            cairo_move_to(cr, x + s * a * 0.95, y + b * 0.1);
            cairo_line_to(cr, x + s * a * 1.25, y - b * 0.15);
            stroke(cr, kLash, lw * 0.8);
            return;
        }
        default:
            break;
    }
    const bool lidded = h.mood == Mood::thoughtful || h.mood == Mood::serene;
    // This is a control point's height, not the lid's: the curve only climbs about three quarters
    // of the way to it. Half-closed moods use 0.45 of b, wonder opens slightly past the normal
    // 1.0.
    const double top = y - b * (lidded ? 0.45 : h.mood == Mood::wonder ? 1.1 : 1.0);
    const double bottom = y + b * 0.95;
    // the white of the eye
    cairo_new_path(cr);
    cairo_move_to(cr, x - a, y + b * 0.1);
    cairo_curve_to(cr, x - a * 0.9, top, x + a * 0.9, top, x + a, y + b * 0.05);
    cairo_curve_to(cr, x + a * 0.9, bottom, x - a * 0.9, bottom, x - a, y + b * 0.1);
    cairo_close_path(cr);
    setColor(cr, pal::white);
    cairo_fill_preserve(cr);
    // The preserved outline of the white becomes the clip, which keeps the iris and its lights
    // inside the eye. It has to be lifted again before the lashes, since they reach past the
    // white.
    cairo_save(cr);
    cairo_clip(cr);
    // A shy look shifts both irises by the same a * 0.25 toward the picture's left, so the eyes
    // stay parallel.
    const double lx = x + (h.mood == Mood::shy ? -s * 0.0 - a * 0.25 : 0);
    // Looking fully up moves the iris by a quarter of b, fully down by only a tenth. Under a
    // lowered lid it sinks another 0.15 of b so that less of it is cut off.
    const double ly = y + b * (0.1 * h.lookDown - 0.25 * h.lookUp) + (lidded ? b * 0.15 : 0);
    const double ia = a * 0.78, ib = b * 0.95;
    ellipsePath(cr, lx, ly, ia, ib);
    // The gradient is placed from ly, so its colours travel with the iris when the gaze moves.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, ly - ib, 0, ly + ib);
    cairo_pattern_add_color_stop_rgb(g, 0, kIrisTop.r, kIrisTop.g, kIrisTop.b);
    cairo_pattern_add_color_stop_rgb(g, 0.55, 0.72, 0.36, 0.5);
    cairo_pattern_add_color_stop_rgb(g, 1, kIrisBottom.r, kIrisBottom.g, kIrisBottom.b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    // The context keeps its own reference to the source, so ours can be dropped here.
    cairo_pattern_destroy(g);
    stroke(cr, hex(0x5a2238), lw * 0.6);
    ellipsePath(cr, lx, ly + ib * 0.05, ia * 0.45, ib * 0.5);
    setColor(cr, hex(0x4a1a2e));
    cairo_fill(cr);
    // lights: a big soft one above, a small one below, and a sparkle for wonder and the moon night
    ellipsePath(cr, lx - ia * 0.35, ly - ib * 0.42, ia * 0.36, ib * 0.3);
    setColor(cr, hex(0xffffff, 0.95));
    cairo_fill(cr);
    // Reuses the nearly opaque white set for the big light, as does the sparkle below.
    cairo_arc(cr, lx + ia * 0.38, ly + ib * 0.45, ia * 0.16, 0, 2 * M_PI);
    cairo_fill(cr);
    if (h.mood == Mood::wonder || h.mood == Mood::serene || h.mood == Mood::joy) {
        cairo_arc(cr, lx + ia * 0.3, ly - ib * 0.1, ia * 0.1, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    // the upper lid's shadow on the eye
    cairo_rectangle(cr, x - a * 1.2, top - b, a * 2.4, b * 1.1);
    setColor(cr, hex(0xc98ca0, 0.25));
    cairo_fill(cr);
    cairo_restore(cr);
    // upper lash line with a flick at the outer corner, a fine lower lash
    cairo_new_path(cr);
    // Begins at the corner near the nose and runs outward. Its control points lie just above
    // `top`, so the line follows the white's upper edge for every lid height.
    cairo_move_to(cr, x - s * a * 1.02, y + b * 0.12);
    cairo_curve_to(cr, x - s * a * 0.9, top - b * 0.05, x + s * a * 0.6, top - b * 0.1, x + s * a * 1.05, y - b * 0.05);
    cairo_line_to(cr, x + s * a * 1.3, y - b * 0.35);
    stroke(cr, kLash, lw * 1.7);
    cairo_new_path(cr);
    // Covers only the outer part, from 0.3 to 0.95 of the half width, and leaves the side toward
    // the nose bare.
    cairo_move_to(cr, x + s * a * 0.3, bottom - b * 0.02);
    cairo_curve_to(cr, x + s * a * 0.6, bottom - b * 0.05, x + s * a * 0.85, bottom - b * 0.2, x + s * a * 0.95,
                   y + b * 0.45);
    stroke(cr, withAlpha(kLash, 0.6), lw * 0.6);
}

void brow(cairo_t* cr, const FaceMetrics& m, double s, Mood mood) {
    // The fringe in frontHair works out the same brow height for its tips; change both together or
    // the locks and brows drift apart.
    const double x = s * m.ex, y = m.ey - m.eh * 1.75;
    double inner = 0, outer = 0;  // raise (negative is up) of the brow's inner and outer ends
    switch (mood) {
        // Inner end up by 0.045 and outer end down by 0.02 gives the anxious slant. Moods without
        // a case keep both at 0, the resting brow.
        case Mood::worried: inner = -0.045; outer = 0.02; break;
        case Mood::shy: inner = -0.025; outer = 0.01; break;
        case Mood::wonder:
        case Mood::joy: inner = -0.03; outer = -0.025; break;
        case Mood::thoughtful: inner = -0.012; outer = 0.008; break;
        default: break;
    }
    cairo_new_path(cr);
    cairo_move_to(cr, x - s * m.ew * 0.9, y + inner);
    cairo_curve_to(cr, x - s * m.ew * 0.3, y - 0.02 + inner * 0.6, x + s * m.ew * 0.4, y - 0.02 + outer * 0.6,
                   x + s * m.ew * 1.05, y + 0.012 + outer);
    stroke(cr, withAlpha(kHairLine, 0.8), 0.014);
}

void mouth(cairo_t* cr, const FaceMetrics& m, Mood mood, double t) {
    // w is half the mouth's width and shrinks slightly with age, from 0.07 to 0.06.
    const double y = m.my, w = lerp(0.07, 0.06, t);
    const Rgb inner = hex(0xc2506e), tongue = hex(0xff9fb1), line = hex(0xa8445e);
    cairo_new_path(cr);
    switch (mood) {
        case Mood::joy:
        case Mood::grin: {  // open, laughing
            cairo_move_to(cr, -w, y - 0.01);
            cairo_curve_to(cr, -w * 0.4, y + 0.005, w * 0.4, y + 0.005, w, y - 0.01);
            cairo_curve_to(cr, w * 0.8, y + 0.09, -w * 0.8, y + 0.09, -w, y - 0.01);
            cairo_close_path(cr);
            setColor(cr, inner);
            cairo_fill_preserve(cr);
            // The tongue's ellipse reaches down to y + 0.105 while the open mouth ends near y +
            // 0.065, hence the clip.
            cairo_save(cr);
            cairo_clip_preserve(cr);
            ellipsePath(cr, 0, y + 0.07, w * 0.6, 0.035);
            setColor(cr, tongue);
            cairo_fill(cr);
            cairo_restore(cr);
            stroke(cr, line, 0.012);
            break;
        }
        case Mood::wonder:  // a small round "oh"
            ellipsePath(cr, 0, y + 0.015, w * 0.35, 0.028);
            setColor(cr, inner);
            cairo_fill_preserve(cr);
            stroke(cr, line, 0.01);
            break;
        case Mood::asleep:
            ellipsePath(cr, 0, y, w * 0.22, 0.015);
            setColor(cr, hex(0xe07a8f));
            cairo_fill(cr);
            break;
        case Mood::worried:  // lips pressed, the corners down
            cairo_move_to(cr, -w * 0.55, y + 0.02);
            cairo_curve_to(cr, -w * 0.2, y - 0.012, w * 0.2, y - 0.012, w * 0.55, y + 0.02);
            stroke(cr, line, 0.013);
            break;
        case Mood::shy:  // a small wavering smile
            // Two curves meet at the middle, and the right end finishes 0.005 higher than the
            // left, which gives the uneven look.
            cairo_move_to(cr, -w * 0.5, y);
            cairo_curve_to(cr, -w * 0.25, y + 0.02, -w * 0.05, y + 0.005, 0, y + 0.01);
            cairo_curve_to(cr, w * 0.1, y + 0.025, w * 0.3, y + 0.02, w * 0.5, y - 0.005);
            stroke(cr, line, 0.012);
            break;
        default:  // smile, thoughtful, tender, serene
            cairo_move_to(cr, -w * 0.65, y - 0.008);
            cairo_curve_to(cr, -w * 0.3, y + 0.035, w * 0.3, y + 0.035, w * 0.65, y - 0.008);
            stroke(cr, line, 0.013);
            break;
    }
}

void face(cairo_t* cr, const Head& h, const FaceMetrics& m, double t) {
    // soft shade under the fringe, blush, nose, then the features
    softSpot(cr, 0, -0.2, m.hw * 1.1, 0.2, hex(0xf3b8b8, 0.35));
    // Used as the opacity of the cheek spots, strongest when she is shy.
    const double blush = h.mood == Mood::shy ? 0.75 : h.mood == Mood::asleep ? 0.55 : 0.42;
    for (int s = -1; s <= 1; s += 2) softSpot(cr, s * (m.ex + 0.045), m.ey + 0.14, 0.11, 0.065, hex(0xff8fa8, blush));
    if (h.mood == Mood::shy) {
        for (int s = -1; s <= 1; s += 2)
            for (int i = 0; i < 3; ++i) {
                // Three strokes per cheek at -0.03, 0 and +0.03. Only the cheek's centre is
                // mirrored by s, so the strokes lean the same way on both sides.
                const double bx = s * (m.ex + 0.01) + i * 0.03 - 0.03;
                cairo_move_to(cr, bx + 0.012, m.ey + 0.115);
                cairo_line_to(cr, bx - 0.008, m.ey + 0.16);
                stroke(cr, hex(0xe86f8c, 0.8), 0.008);
            }
    }
    // The nose is one tiny slanted stroke just below the midpoint of eyes and mouth, so it follows
    // both as the age changes them.
    cairo_move_to(cr, 0.008, (m.ey + m.my) / 2 + 0.03);
    cairo_line_to(cr, -0.004, (m.ey + m.my) / 2 + 0.045);
    stroke(cr, withAlpha(kSkinLine, 0.8), 0.012);
    for (int s = -1; s <= 1; s += 2) {
        eye(cr, m, s, h);
        // A sleeping face has no brows.
        if (h.mood != Mood::asleep) brow(cr, m, s, h.mood);
    }
    mouth(cr, m, h.mood, t);
}

// ---- hair ----

void hairFill(cairo_t* cr, double y0, double y1) {
    // Fills the current path and then outlines it. The gradient's ends come from the caller, so
    // each lock can shade from its own root to its own tip. The stroke consumes the path, and a
    // caller that wants more lines must begin a new one.
    fillGradient(cr, y0, y1, kHair, kHairDark);
    stroke(cr, kHairLine, 0.016);
}

// A pointed lock from a root (two points) to a tip, bowed by `bow` sideways.
void lockPath(cairo_t* cr, P rootA, P rootB, P tip, double bow) {
    // Both edges are pushed the same way, the first by the full `bow` and the second by 0.6 of it,
    // so the lock curves as a whole. They meet at the tip from different directions, which makes
    // the point. Nothing is painted here.
    const P m1 = mid(rootA, tip), m2 = mid(rootB, tip);
    cairo_new_path(cr);
    cairo_move_to(cr, rootA.x, rootA.y);
    cairo_curve_to(cr, m1.x + bow, m1.y, tip.x + bow * 0.3, tip.y - 0.05, tip.x, tip.y);
    cairo_curve_to(cr, tip.x + bow * 0.2, tip.y - 0.08, m2.x + bow * 0.6, m2.y, rootB.x, rootB.y);
    cairo_close_path(cr);
}

// Strand lines: fine darker curves running down a mass of hair.
void strands(cairo_t* cr, double x0, double x1, double top, double bottom, int n, double sway, double alpha) {
    // Each line starts at 0.6 of its place and ends at 1.12 of it, so the strands gather at the
    // top and fan out below. With x0 = -1, x1 = 1 and n = 10 the first has fx = -0.9 and runs from
    // -0.54 to about -1.01. The ends stop at three heights in turn, 0.05 apart.
    for (int i = 0; i < n; ++i) {
        const double fx = x0 + (x1 - x0) * (i + 0.5) / n;
        const double spread = fx * 0.12;
        cairo_move_to(cr, fx * 0.6, top);
        cairo_curve_to(cr, fx + sway, top + (bottom - top) * 0.35, fx + spread - sway, top + (bottom - top) * 0.7,
                       fx + spread, bottom - (i % 3) * 0.05);
    }
    // One stroke for all the lines, so crossings do not turn darker in the translucent colour.
    stroke(cr, withAlpha(kHairLine, alpha), 0.011);
}

// The depth of the hem below the head's centre, with the chin at 0.5: the 0.2 of tied hair stays
// behind the face, and the bob stops just above the chin. The default of 2.3 serves the plain long
// style and those with sunhat, beret or wreath, and a new style would fall there too. frontHair
// also asks for this length to choose the side locks.
double backHairLength(HairStyle s) {
    switch (s) {
        case HairStyle::babyTuft:
        case HairStyle::pigtails:
        case HairStyle::lowTails: return 0.2;
        case HairStyle::bob: return 0.45;
        case HairStyle::shoulder: return 0.95;
        case HairStyle::flowing: return 3.1;
        default: return 2.3;
    }
}

// The hair behind the head and body: a long mass with a jagged hem of strand tips.
void backHair(cairo_t* cr, const Head& h, const FaceMetrics& m) {
    const double L = backHairLength(h.hair);
    if (h.hair == HairStyle::babyTuft) return;
    const double hw = m.hw + 0.06;
    // Long hair widens with its length: 2.3 adds 0.258 to the half width, while hair no longer
    // than 1 adds just 0.02.
    const double spread = hw + (L > 1 ? 0.12 + 0.06 * L : 0.02);
    const double sway = h.hair == HairStyle::flowing ? 0.25 : 0.05;
    cairo_new_path(cr);
    cairo_move_to(cr, 0, -0.56);
    // The outline goes down the left side, along the hem and back up the right to the crown.
    cairo_curve_to(cr, -hw * 1.2, -0.56, -hw * 1.1, -0.1, -spread, L * 0.45);
    cairo_curve_to(cr, -spread - sway, L * 0.7, -spread * 0.9 - sway, L * 0.9, -spread * 0.8 - sway, L);
    const int tips = 7;
    for (int i = 0; i < tips; ++i) {  // strand tips along the hem, left to right
        const double x0 = -spread * 0.8 + (i + 0.5) * spread * 1.6 / tips;
        const double x1 = -spread * 0.8 + (i + 1) * spread * 1.6 / tips;
        // Each of the seven slots first rises to a notch at its middle, then drops to a tip at its
        // end. Notches alternate between 0.16 and 0.1 deep and are scaled down for hair shorter
        // than one unit, so the bob's deeper ones are 0.072. Every third tip, from the second on,
        // ends 0.04 higher, which breaks up the regular line.
        const double dip = (i % 2 ? 0.1 : 0.16) * std::min(1.0, L);
        cairo_line_to(cr, x0 - sway * 0.5, L - dip);
        cairo_line_to(cr, x1 - sway * (i == tips - 1 ? 1.0 : 0.2), L - (i % 3 == 1 ? 0.04 : 0));
    }
    cairo_curve_to(cr, spread * 0.9 + sway, L * 0.9, spread + sway, L * 0.7, spread, L * 0.45);
    cairo_curve_to(cr, hw * 1.1, -0.1, hw * 1.2, -0.56, 0, -0.56);
    cairo_close_path(cr);
    hairFill(cr, -0.5, L);
    if (L > 0.6) {
        // the inner layer: darker where the hair falls behind her neck, so the mass has depth
        cairo_save(cr);
        cairo_clip_preserve(cr);
        cairo_new_path(cr);
        softSpotPath(cr, 0, L * 0.45, spread * 0.75, L * 0.6);
        cairo_restore(cr);
    }
    // The outline's stroke has emptied the path, so the strands can start with a plain move.
    strands(cr, -spread * 0.85, spread * 0.85, 0.1, L - 0.06, 10, sway * 0.6, 0.4);
    if (L > 0.6) {  // light strands catching the light down the long hair
        // Here s multiplies the sway as well, so the highlights spread outward on both sides.
        // Shoulder-length hair, at 0.95, gets them too.
        for (int s = -1; s <= 1; s += 2) {
            cairo_move_to(cr, s * hw * 0.95, 0.05);
            cairo_curve_to(cr, s * spread * 1.0, L * 0.35, s * (spread * 0.95 + sway * 0.5), L * 0.65,
                           s * (spread * 0.85 + sway), L - 0.1);
            stroke(cr, withAlpha(kHairLight, 0.8), 0.03);
            cairo_move_to(cr, s * hw * 0.75, 0.2);
            cairo_curve_to(cr, s * spread * 0.8, L * 0.4, s * spread * 0.78, L * 0.7, s * spread * 0.62, L - 0.14);
            stroke(cr, withAlpha(kHairLight, 0.5), 0.018);
        }
    }

}

// Twin tails (pigtails high on the head, or low ones for the gardener) sit behind the face.
void tails(cairo_t* cr, const Head& h, const FaceMetrics& m) {
    // Everything below is chosen by this one flag. High tails start above the eyes, reach far out
    // and end level with the chin at 0.5; low ones start at 0.08, hang closer and end at 0.95.
    const bool high = h.hair == HairStyle::pigtails;
    for (int s = -1; s <= 1; s += 2) {
        // The root lies 0.02 inside the head's edge, where the face painted afterwards covers the
        // join.
        const P root{s * (m.hw - 0.02), high ? -0.22 : 0.08};
        const double reachX = high ? 0.42 : 0.16, bottom = high ? 0.5 : 0.95, width = high ? 0.2 : 0.15;
        // a full tail: out from the tie, swelling, then tapering to a curled tip
        cairo_new_path(cr);
        // The outline leaves above the root and returns below it, so the base is 1.2 times `width`
        // thick: 0.24 for a high tail.
        cairo_move_to(cr, root.x, root.y - width * 0.6);
        cairo_curve_to(cr, root.x + s * (reachX + width), root.y - width * 0.4, root.x + s * (reachX + width * 0.9),
                       bottom - 0.2, root.x + s * reachX * 0.9, bottom);
        cairo_curve_to(cr, root.x + s * reachX * 0.6, bottom - 0.12, root.x + s * reachX * 0.3, root.y + 0.3,
                       root.x, root.y + width * 0.6);
        cairo_close_path(cr);
        hairFill(cr, root.y - width, bottom);
        // Three strands, spread by k = 0.3, 0.55 and 0.8, collect in one path and are stroked
        // together after the loop.
        for (int i = 0; i < 3; ++i) {
            const double k = 0.3 + i * 0.25;
            cairo_move_to(cr, root.x + s * 0.04, root.y - 0.02 + i * 0.03);
            cairo_curve_to(cr, root.x + s * (reachX * k + width * 0.8), root.y + 0.05, root.x + s * reachX * k * 1.1,
                           bottom - 0.25, root.x + s * reachX * (0.8 - i * 0.1), bottom - 0.06 - i * 0.05);
        }
        stroke(cr, withAlpha(kHairLine, 0.45), 0.011);
        cairo_move_to(cr, root.x + s * 0.08, root.y - width * 0.35);
        cairo_curve_to(cr, root.x + s * (reachX * 0.8 + width * 0.6), root.y - width * 0.2, root.x + s * (reachX + width * 0.4),
                       root.y + 0.1, root.x + s * (reachX + width * 0.45), root.y + 0.2);
        stroke(cr, withAlpha(kHairLight, 0.9), 0.028);
        // The tie comes last, over the tail's root; high tails get the larger pink bow and low
        // ones a smaller blue one.
        bow(cr, root.x + s * 0.02, root.y, high ? 0.1 : 0.075, high ? hex(0xff8fb0) : hex(0x8fc6ef));
    }
}

// The crown and fringe: a cap of hair, then pointed locks over the forehead and along the cheeks.
void frontHair(cairo_t* cr, const Head& h, const FaceMetrics& m, double t) {
    // The hair is 0.05 wider than the skull on each side, so no skin shows outside it.
    const double hw = m.hw + 0.05;
    // A baby gets one curl and five short wisps and skips the cap, fringe and side locks
    // altogether.
    if (h.hair == HairStyle::babyTuft) {
        cairo_new_path(cr);
        cairo_move_to(cr, -0.12, -0.47);
        cairo_curve_to(cr, -0.15, -0.68, 0.12, -0.74, 0.1, -0.58);
        cairo_curve_to(cr, 0.08, -0.5, -0.02, -0.56, 0.02, -0.6);
        stroke(cr, kHairDark, 0.045);
        for (int i = -2; i <= 2; ++i) {
            cairo_move_to(cr, i * 0.08, -0.47);
            cairo_line_to(cr, i * 0.09 + 0.02, -0.38);
        }
        stroke(cr, withAlpha(kHair, 0.8), 0.03);
        return;
    }
    // cap over the skull
    cairo_new_path(cr);
    cairo_move_to(cr, -hw, 0.12);
    cairo_curve_to(cr, -hw * 1.1, -0.4, -hw * 0.62, -0.6, 0, -0.6);
    cairo_curve_to(cr, hw * 0.62, -0.6, hw * 1.1, -0.4, hw, 0.12);
    // The lower edge steps up from 0.12 at the temples to -0.2 across the middle, which leaves the
    // forehead open for the fringe.
    cairo_line_to(cr, hw * 0.7, -0.2);
    cairo_line_to(cr, -hw * 0.7, -0.2);
    cairo_close_path(cr);
    hairFill(cr, -0.57, 0.1);
    if (h.hair == HairStyle::shoulder) {  // a lavender headband behind the fringe
        cairo_new_path(cr);
        // With y pointing down, angles between pi and 2 pi pass over the top of the head. Drawn
        // now, the band is overlapped by the locks that follow.
        cairo_arc(cr, 0, 0.02, hw * 1.02, M_PI * 1.1, M_PI * 1.9);
        stroke(cr, hex(0xb9a3e8), 0.06);
    }
    // fringe: locks fanned across the forehead, tips just above the brows
    const double browY = m.ey - m.eh * 1.75;
    const int n = 7;
    for (int i = 0; i < n; ++i) {
        // With seven locks f takes the values -0.857, -0.571, -0.286, 0, 0.286, 0.571 and 0.857.
        const double f = (i + 0.5) / n * 2 - 1;  // -1 .. 1 across the face
        const double tipX = f * hw * 0.92 + (i == 3 ? 0.02 : 0);
        // Larger y hangs lower. The middle lock ends at browY + 0.025 (0.02 - 0.03 + 0.035 for an
        // odd index), the outermost at about browY + 0.148, mostly from the squared term. The
        // fringe therefore arches, and odd locks hang a little longer than a smooth arch would
        // have them.
        const double tipY = browY + 0.02 - (1 - std::fabs(f)) * 0.03 + (i % 2 ? 0.035 : 0) +
                            std::fabs(f) * std::fabs(f) * 0.18;
        const P rootA{f * hw * 0.35 - 0.14, -0.5}, rootB{f * hw * 0.35 + 0.14, -0.5};
        // Roots are spread by 0.35 of the width and tips by 0.92, which makes the fan; the
        // negative sign bows each lock toward the middle. Every lock is outlined on its own, so
        // its edge stays visible over the previous one.
        lockPath(cr, rootA, rootB, {tipX, tipY}, -f * 0.06);
        hairFill(cr, -0.5, tipY);
    }
    // side locks framing the cheeks, longer as she grows
    const bool longHair = backHairLength(h.hair) > 1;
    // The chin is at 0.5, so 0.32 stops at the cheek. Long hair grows from 0.7 to 1.05: at age 8,
    // t = 2 / 3 gives about 0.93. Shoulder hair and low tails take the 0.55, since a back length
    // of 0.95 does not count as long here.
    const double sideLen = h.hair == HairStyle::bob || h.hair == HairStyle::pigtails ? 0.32
                           : longHair                                               ? lerp(0.7, 1.05, t)
                                                                                    : 0.55;
    for (int s = -1; s <= 1; s += 2) {
        const P rootA{s * hw * 0.72, -0.35}, rootB{s * hw * 1.02, -0.15};
        const P tip{s * (hw * 0.88), sideLen};
        lockPath(cr, rootA, rootB, tip, s * 0.07);
        hairFill(cr, -0.3, sideLen);
        cairo_move_to(cr, s * hw * 0.85, -0.1);
        cairo_curve_to(cr, s * hw * 0.95, sideLen * 0.4, s * hw * 0.9, sideLen * 0.7, s * hw * 0.9, sideLen - 0.08);
        stroke(cr, withAlpha(kHairLine, 0.45), 0.01);
    }
    // strand lines inside the fringe and the shine ring on the crown
    for (int i = 0; i < 6; ++i) {
        // The same fan as the locks, from 0.3 of the width at the root to 0.78 at the end,
        // stopping just above the brow line.
        const double f = (i + 0.5) / 6 * 2 - 1;
        cairo_move_to(cr, f * hw * 0.3, -0.45);
        cairo_curve_to(cr, f * hw * 0.5, -0.3, f * hw * 0.7, -0.15, f * hw * 0.78, browY - 0.02);
    }
    stroke(cr, withAlpha(kHairLine, 0.35), 0.01);
    // the shine ring: a soft band across the crown, broken into strands
    cairo_save(cr);
    // The ring is built for a half width of 0.45 and stretched sideways to this head, which keeps
    // its height unchanged.
    cairo_scale(cr, hw / 0.45, 1);
    cairo_new_path(cr);
    cairo_arc(cr, 0, -0.06, 0.4, M_PI * 1.18, M_PI * 1.82);
    stroke(cr, withAlpha(kHairLight, 0.75), 0.05);
    for (int i = 0; i < 12; ++i) {
        // Twelve ticks cross the band from 1.2 pi to 1.772 pi. Every third is a wider
        // hair-coloured stroke that cuts the shine into strands; the others are thin white glints.
        const double a = M_PI * (1.2 + 0.052 * i);
        cairo_move_to(cr, std::cos(a) * 0.37, -0.06 + std::sin(a) * 0.37);
        cairo_line_to(cr, std::cos(a) * (0.43 + (i % 2) * 0.02), -0.06 + std::sin(a) * (0.43 + (i % 2) * 0.02));
        stroke(cr, withAlpha(i % 3 == 0 ? kHair : pal::white, i % 3 == 0 ? 0.9 : 0.5), i % 3 == 0 ? 0.02 : 0.012);
    }
    cairo_restore(cr);
    // Placed after the restore, so this small highlight stays round at any head width.
    cairo_arc(cr, -hw * 0.42, -0.43, 0.018, 0, 2 * M_PI);
    setColor(cr, pal::white);
    cairo_fill(cr);
}

void wreath(cairo_t* cr, const FaceMetrics& m, bool moon) {
    const double hw = m.hw + 0.05;
    for (int i = 0; i < 11; ++i) {
        // Leaves run from 1.02 pi to 1.98 pi over an ellipse whose top is at -0.57, so the wreath
        // reaches nearly down to the temples. They are laid first and the flowers cover their
        // bases.
        const double a = M_PI * (1.02 + 0.096 * i);
        const double x = std::cos(a) * hw, y = -0.1 + std::sin(a) * 0.47;
        leafAt(cr, x, y, 0.1, a * 180 / M_PI + 70, hex(0x8fcf98));
    }
    for (int i = 0; i < 9; ++i) {
        // Nine flowers on the same ellipse, from 1.06 pi to 1.94 pi; the fifth falls exactly on
        // 1.5 pi, the top.
        const double a = M_PI * (1.06 + 0.11 * i);
        const double x = std::cos(a) * hw, y = -0.1 + std::sin(a) * 0.47;
        if (moon) {
            flowerAt(cr, 2, x, y, i % 2 ? 0.06 : 0.075, i * 30);
        } else {
            // Kinds run 1 to 6 and then begin again. The moon wreath repeats one kind in two
            // alternating sizes.
            flowerAt(cr, i % 6 + 1, x, y, 0.065, i * 25);
        }
    }
    if (moon) starAt(cr, 0, -0.6, 0.05, hex(0xffe9a0));
}

void hatAndClips(cairo_t* cr, const Head& h, const FaceMetrics& m) {
    switch (h.hair) {
        case HairStyle::longSunhat: {
            // The brim is painted first and the crown over it, then the ribbon hides where they
            // meet and the flowers sit on the ribbon.
            ellipsePath(cr, 0, -0.4, 0.82, 0.17);
            fillGradient(cr, -0.57, -0.23, hex(0xfff3d0), hex(0xf0d49a));
            stroke(cr, hex(0xc9a060), 0.016);
            cairo_new_path(cr);
            cairo_move_to(cr, -0.42, -0.42);
            cairo_curve_to(cr, -0.42, -0.78, 0.42, -0.78, 0.42, -0.42);
            cairo_curve_to(cr, 0.2, -0.36, -0.2, -0.36, -0.42, -0.42);
            cairo_close_path(cr);
            fillGradient(cr, -0.75, -0.4, hex(0xfff6dc), hex(0xf2d9a4));
            stroke(cr, hex(0xc9a060), 0.016);
            cairo_new_path(cr);
            cairo_move_to(cr, -0.42, -0.47);
            cairo_curve_to(cr, -0.2, -0.42, 0.2, -0.42, 0.42, -0.47);
            stroke(cr, hex(0xff9fb8), 0.06);
            flowerAt(cr, 2, 0.3, -0.49, 0.09, 10);
            flowerAt(cr, 1, 0.42, -0.46, 0.07, 40);
            break;
        }
        case HairStyle::longBeret: {
            cairo_save(cr);
            // The beret is drawn about its own centre, so shift and tilt apply to cap and stalk
            // alike. A positive angle lowers the picture's right side.
            cairo_translate(cr, 0.08, -0.5);
            cairo_rotate(cr, 0.18);
            ellipsePath(cr, 0, 0, 0.5, 0.16);
            fillGradient(cr, -0.16, 0.16, hex(0xe9e0ff), hex(0xb9a3e8));
            stroke(cr, hex(0x8f74c8), 0.016);
            cairo_arc(cr, 0.02, -0.17, 0.04, 0, 2 * M_PI);
            fillStroke(cr, hex(0xb9a3e8), hex(0x8f74c8), 0.012);
            cairo_restore(cr);
            break;
        }
        case HairStyle::longWreath: wreath(cr, m, false); break;
        case HairStyle::flowing: wreath(cr, m, true); break;
        case HairStyle::babyTuft: break;
        // Styles without headwear get a single flower clip on the picture's right; a new hair
        // style would receive it as well.
        default: flowerAt(cr, 1, m.hw * 0.82, -0.36, 0.085, 12); break;
    }
}

}  // namespace

// The index is the age and out-of-range ages use the nearest end, so -1 gives 3.0 and 15 gives
// 6.5. At age 5 she stands 4.5 heads tall.
double headsTall(int age) {
    static const double heads[] = {3.0, 3.0, 3.0, 3.5, 4.0, 4.5, 4.9, 5.3, 5.6, 5.9, 6.2, 6.5};
    return heads[std::clamp(age, 0, 11)];
}

void drawHand(cairo_t* cr, P wrist, double angle, double size, Grip grip, bool mirrored) {
    // Line width is the one measure that does not grow with `size`, so outlines match those
    // elsewhere on the figure.
    const double lw = 0.012;
    cairo_save(cr);
    cairo_translate(cr, wrist.x, wrist.y);
    cairo_rotate(cr, angle);
    // The flip happens in the hand's own frame, after the turn: the fingers still point along
    // `angle` and only the thumb changes sides.
    if (mirrored) cairo_scale(cr, 1, -1);
    const double s = size;
    switch (grip) {
        case Grip::fist:
        case Grip::pinch: {  // curled fingers round a handle, the thumb over them
            roundedRect(cr, s * 0.05, -s * 0.3, s * 0.72, s * 0.62, s * 0.28);
            fillStroke(cr, kSkin, kSkinLine, lw);
            // Lines at -0.145, 0.01 and 0.165 of the size divide the rounded block into four
            // fingers.
            for (int i = 1; i <= 3; ++i) {
                cairo_move_to(cr, s * (0.42 + 0.0 * i), -s * 0.3 + i * s * 0.155);
                cairo_line_to(cr, s * 0.74, -s * 0.3 + i * s * 0.155);
            }
            stroke(cr, withAlpha(kSkinLine, 0.8), lw * 0.8);
            ellipsePath(cr, s * 0.42, -s * 0.26, s * 0.26, s * 0.12);
            fillStroke(cr, kSkin, kSkinLine, lw);
            break;
        }
        case Grip::point: {  // the index finger held out, the others curled
            roundedRect(cr, s * 0.05, -s * 0.26, s * 0.6, s * 0.56, s * 0.25);
            fillStroke(cr, kSkin, kSkinLine, lw);
            // The finger starts inside the fist and ends at 1.07 of the size, a little beyond the
            // hand's nominal length.
            roundedRect(cr, s * 0.45, -s * 0.24, s * 0.62, s * 0.17, s * 0.085);
            fillStroke(cr, kSkin, kSkinLine, lw);
            ellipsePath(cr, s * 0.4, -s * 0.26, s * 0.2, s * 0.1);
            fillStroke(cr, kSkin, kSkinLine, lw);
            break;
        }
        case Grip::cup: {  // palm up, fingers together, curved like a little bowl
            cairo_new_path(cr);
            cairo_move_to(cr, 0, -s * 0.2);
            cairo_curve_to(cr, s * 0.4, -s * 0.3, s * 0.85, -s * 0.2, s * 0.95, 0);
            cairo_curve_to(cr, s * 0.85, s * 0.3, s * 0.3, s * 0.35, 0, s * 0.2);
            cairo_close_path(cr);
            fillStroke(cr, kSkin, kSkinLine, lw);
            for (int i = 0; i < 3; ++i) {
                cairo_move_to(cr, s * (0.55 + i * 0.1), s * 0.22 - i * 0.04 * s);
                cairo_line_to(cr, s * (0.62 + i * 0.1), -s * 0.05);
            }
            stroke(cr, withAlpha(kSkinLine, 0.7), lw * 0.8);
            break;
        }
        // Grip::folded has no case of its own and is drawn as an open hand.
        default: {  // open: palm and four fingers, the thumb apart
            ellipsePath(cr, s * 0.32, 0, s * 0.3, s * 0.27);
            fillStroke(cr, kSkin, kSkinLine, lw);
            for (int i = 0; i < 4; ++i) {
                // Fingers turn by -0.24, -0.08, 0.08 and 0.24 radians; the inner two are 0.465 of
                // the size long and the outer two 0.395.
                const double a = (i - 1.5) * 0.16;
                cairo_save(cr);
                cairo_translate(cr, s * 0.45, 0);
                cairo_rotate(cr, a);
                roundedRect(cr, 0, -s * 0.065, s * (0.5 - std::fabs(i - 1.5) * 0.07), s * 0.13, s * 0.065);
                fillStroke(cr, kSkin, kSkinLine, lw);
                cairo_restore(cr);
            }
            cairo_save(cr);
            cairo_translate(cr, s * 0.25, -s * 0.2);
            cairo_rotate(cr, -0.9);
            roundedRect(cr, 0, -s * 0.07, s * 0.32, s * 0.14, s * 0.07);
            fillStroke(cr, kSkin, kSkinLine, lw);
            cairo_restore(cr);
            // A slightly smaller palm without an outline covers the lines at the roots of fingers
            // and thumb, while the palm's own edge stays visible.
            ellipsePath(cr, s * 0.32, 0, s * 0.27, s * 0.24);
            setColor(cr, kSkin);
            cairo_fill(cr);
            break;
        }
    }
    cairo_restore(cr);
}

// Pass the same Head as to drawHead, or the mass behind will not match the face's width and hair
// style.
void drawBackHair(cairo_t* cr, const Head& h) { backHair(cr, h, metricsOf(h.age)); }

// The caller sets position and scale on the context beforehand. The order below is what hides the
// joins: skin over the tails' roots, fringe over the forehead, headwear over the crown.
void drawHead(cairo_t* cr, const Head& h) {
    const FaceMetrics m = metricsOf(h.age);
    const double t = h.age <= 0 ? 0 : grown(h.age);
    if (h.hair != HairStyle::babyTuft && h.age > 0) {
        // the back hair is drawn by the figure, behind the body; the twin tails sit behind the face
        if (h.hair == HairStyle::pigtails || h.hair == HairStyle::lowTails) tails(cr, h, m);
    }
    facePath(cr, m, t);
    fillGradient(cr, -0.5, 0.5, kSkin, mix(kSkin, kSkinShade, 0.35));
    stroke(cr, kSkinLine, 0.016);
    face(cr, h, m, t);
    frontHair(cr, h, m, t);
    hatAndClips(cr, h, m);
}

}  // namespace assetgen::figure
