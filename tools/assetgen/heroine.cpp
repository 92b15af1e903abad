#include "heroine.h"

#include <algorithm>
#include <cmath>

#include "paint.h"

namespace assetgen {
namespace {

const Rgb kSkin = hex(0xffe9dc);
const Rgb kSkinLine = hex(0xd9a08c);
const Rgb kHair = hex(0xc77f6a);
const Rgb kHairDark = hex(0x9c5a4c);
const Rgb kHairShine = hex(0xeab2a0);
const Rgb kEye = hex(0x8a4f5e);

struct Look {
    double headsTall;  // figure height in head heights
    Rgb dress, trim;
    double hairLength;  // how far the hair falls below the chin, in head radii
    bool pigtails;
};

Look lookOf(int phase) {
    static const Look looks[] = {
        {2.0, hex(0xffc9d6), hex(0xffffff), 0.2, false},   // 1 (unused: the bud)
        {2.0, hex(0xffc9d6), hex(0xffffff), 0.1, false},   // 2 toddler in a romper
        {2.3, hex(0xbfe8d4), hex(0xffffff), 0.5, true},    // 3 small child
        {2.6, hex(0xfff0a6), hex(0xffb8c8), 0.9, true},    // 4 little gardener
        {2.9, hex(0xd7c6f0), hex(0xffffff), 1.3, false},   // 5 reading girl
        {3.15, hex(0xffd2b8), hex(0xfff7e0), 1.6, false},  // 6 summer
        {3.4, hex(0xbcdff5), hex(0xfff6a8), 1.9, false},   // 7 raincoat
        {3.6, hex(0xf2a8b8), hex(0xfff0e0), 2.2, false},   // 8 autumn
        {3.8, hex(0xf4f0ff), hex(0xc9b6ef), 2.5, false},   // 9 winter coat
        {4.0, hex(0xc4ebd2), hex(0xffd1dc), 2.8, false},   // 10 spring
        {4.2, hex(0xf7f1ff), hex(0xcbb4f2), 3.2, false},   // 11 moon gown
    };
    return looks[std::clamp(phase, 1, kPhases) - 1];
}

void strokeLine(cairo_t* cr, Rgb c, double w) {
    setColor(cr, c);
    cairo_set_line_width(cr, w);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

void fillAndLine(cairo_t* cr, Rgb fill, Rgb line, double w) {
    setColor(cr, fill);
    cairo_fill_preserve(cr);
    strokeLine(cr, line, w);
}

// Face on a head of radius R centred at the origin. `asleep` closes the eyes.
void face(cairo_t* cr, double R, bool asleep, double lw) {
    const double ey = R * 0.18, ex = R * 0.4;
    for (int s = -1; s <= 1; s += 2) {
        if (asleep) {
            cairo_new_path(cr);
            cairo_arc_negative(cr, s * ex, ey - R * 0.05, R * 0.13, M_PI * 0.95, M_PI * 0.05);
            strokeLine(cr, kEye, lw * 1.2);
        } else {
            ellipsePath(cr, s * ex, ey, R * 0.14, R * 0.2);
            cairo_pattern_t* g = cairo_pattern_create_linear(0, ey - R * 0.2, 0, ey + R * 0.2);
            cairo_pattern_add_color_stop_rgb(g, 0, 0.33, 0.17, 0.22);
            cairo_pattern_add_color_stop_rgb(g, 1, kEye.r + 0.2, kEye.g + 0.15, kEye.b + 0.15);
            cairo_set_source(cr, g);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
            setColor(cr, pal::white);
            ellipsePath(cr, s * ex - R * 0.04, ey - R * 0.08, R * 0.055, R * 0.07);
            cairo_fill(cr);
            ellipsePath(cr, s * ex + R * 0.05, ey + R * 0.08, R * 0.03, R * 0.03);
            cairo_fill(cr);
            // upper lash
            cairo_new_path(cr);
            cairo_arc(cr, s * ex, ey + R * 0.02, R * 0.17, M_PI * 1.15, M_PI * 1.85);
            strokeLine(cr, hex(0x5a3038), lw * 1.1);
        }
        setColor(cr, hex(0xff9fb2, 0.55));
        ellipsePath(cr, s * R * 0.56, ey + R * 0.3, R * 0.16, R * 0.09);
        cairo_fill(cr);
    }
    cairo_new_path(cr);
    if (asleep) {
        ellipsePath(cr, 0, R * 0.5, R * 0.06, R * 0.045);
        setColor(cr, hex(0xe07a8a));
        cairo_fill(cr);
    } else {
        cairo_arc(cr, 0, R * 0.4, R * 0.12, M_PI * 0.2, M_PI * 0.8);
        strokeLine(cr, hex(0xc9606f), lw);
    }
}

// Hair behind the head: falls `len` radii below the head's centre.
void backHair(cairo_t* cr, double R, double len, double lw) {
    const double bottom = R * (0.6 + len);
    const double spread = R * (1.05 + 0.07 * len);
    cairo_new_path(cr);
    cairo_move_to(cr, 0, -R * 1.08);
    cairo_curve_to(cr, -R * 1.25, -R * 1.05, -spread, R * 0.1, -spread * 0.98, bottom - R * 0.25);
    cairo_curve_to(cr, -spread * 0.9, bottom, -spread * 0.5, bottom + R * 0.05, -spread * 0.3, bottom - R * 0.12);
    cairo_line_to(cr, spread * 0.3, bottom - R * 0.12);
    cairo_curve_to(cr, spread * 0.5, bottom + R * 0.05, spread * 0.9, bottom, spread * 0.98, bottom - R * 0.25);
    cairo_curve_to(cr, spread, R * 0.1, R * 1.25, -R * 1.05, 0, -R * 1.08);
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, -R, 0, bottom);
    cairo_pattern_add_color_stop_rgb(g, 0, kHair.r, kHair.g, kHair.b);
    cairo_pattern_add_color_stop_rgb(g, 1, kHairDark.r, kHairDark.g, kHairDark.b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    strokeLine(cr, hex(0x8a4c40), lw);
}

// Bangs and the crown of the head.
void frontHair(cairo_t* cr, double R, double lw) {
    cairo_new_path(cr);
    cairo_move_to(cr, -R * 1.02, R * 0.25);
    cairo_curve_to(cr, -R * 1.15, -R * 0.9, -R * 0.4, -R * 1.2, 0, -R * 1.12);
    cairo_curve_to(cr, R * 0.4, -R * 1.2, R * 1.15, -R * 0.9, R * 1.02, R * 0.25);
    // scalloped fringe, right to left
    cairo_curve_to(cr, R * 0.9, -R * 0.2, R * 0.75, -R * 0.3, R * 0.62, -R * 0.12);
    cairo_curve_to(cr, R * 0.55, -R * 0.35, R * 0.35, -R * 0.42, R * 0.22, -R * 0.2);
    cairo_curve_to(cr, R * 0.12, -R * 0.45, -R * 0.12, -R * 0.45, -R * 0.2, -R * 0.22);
    cairo_curve_to(cr, -R * 0.35, -R * 0.42, -R * 0.55, -R * 0.35, -R * 0.62, -R * 0.12);
    cairo_curve_to(cr, -R * 0.75, -R * 0.3, -R * 0.9, -R * 0.2, -R * 1.02, R * 0.25);
    cairo_close_path(cr);
    fillAndLine(cr, kHair, hex(0x8a4c40), lw);
    // shine band
    cairo_new_path(cr);
    cairo_arc(cr, 0, -R * 0.1, R * 0.78, M_PI * 1.2, M_PI * 1.45);
    strokeLine(cr, withAlpha(kHairShine, 0.9), R * 0.08);
    cairo_new_path(cr);
    cairo_arc(cr, 0, -R * 0.1, R * 0.78, M_PI * 1.55, M_PI * 1.7);
    strokeLine(cr, withAlpha(kHairShine, 0.9), R * 0.08);
}

// The head without its back hair, which the caller draws first so that it falls behind the body.
void head(cairo_t* cr, double R, const Look& look, int phase, double lw) {
    if (look.pigtails) {
        for (int s = -1; s <= 1; s += 2) {
            ellipsePath(cr, s * R * 1.15, R * 0.35, R * 0.3, R * 0.55);
            fillAndLine(cr, kHair, hex(0x8a4c40), lw);
            cairo_arc(cr, s * R * 1.0, -R * 0.15, R * 0.12, 0, 2 * M_PI);
            fillAndLine(cr, hex(0xff8fab), hex(0xd9607f), lw * 0.8);
        }
    }
    ellipsePath(cr, 0, 0, R, R * 0.98);
    fillAndLine(cr, kSkin, kSkinLine, lw);
    face(cr, R, false, lw);
    frontHair(cr, R, lw);
    if (phase >= 10) {
        // a wreath of the six flowers around the crown
        for (int i = 0; i < 9; ++i) {
            const double a = M_PI * (1.08 + 0.105 * i);
            flower(cr, i % 6 + 1, std::cos(a) * R * 1.0, std::sin(a) * R * 0.95 - R * 0.05, R * 0.2, i * 23);
        }
    } else {
        flower(cr, 1, R * 0.72, -R * 0.72, R * 0.28, 10);
    }
}

// Arm from the shoulder towards the hand: a puffed sleeve, then the forearm and a small round hand.
void arm(cairo_t* cr, double sx, double sy, double hx, double hy, Rgb sleeve, double R, double lw) {
    const double ex = sx + (hx - sx) * 0.45, ey = sy + (hy - sy) * 0.45;
    cairo_new_path(cr);
    cairo_move_to(cr, ex, ey);
    cairo_line_to(cr, hx, hy);
    strokeLine(cr, kSkinLine, R * 0.22 + lw * 2);
    cairo_move_to(cr, ex, ey);
    cairo_line_to(cr, hx, hy);
    strokeLine(cr, kSkin, R * 0.22);
    cairo_move_to(cr, sx, sy);
    cairo_line_to(cr, ex, ey);
    strokeLine(cr, mix(sleeve, hex(0x6a4050), 0.3), R * 0.4 + lw * 2);
    cairo_move_to(cr, sx, sy);
    cairo_line_to(cr, ex, ey);
    strokeLine(cr, sleeve, R * 0.4);
    cairo_arc(cr, hx, hy, R * 0.14, 0, 2 * M_PI);
    fillAndLine(cr, kSkin, kSkinLine, lw);
}

void wateringCan(cairo_t* cr, double x, double y, double s, double lw) {
    roundedRect(cr, x - s * 0.5, y - s * 0.2, s, s * 0.7, s * 0.15);
    fillAndLine(cr, hex(0x9fd4f2), hex(0x5a9cc6), lw);
    cairo_move_to(cr, x + s * 0.45, y + s * 0.15);
    cairo_line_to(cr, x + s * 1.0, y - s * 0.35);
    strokeLine(cr, hex(0x5a9cc6), s * 0.14);
    cairo_arc(cr, x, y - s * 0.2, s * 0.3, M_PI, 2 * M_PI);
    strokeLine(cr, hex(0x5a9cc6), s * 0.08);
    for (int i = 0; i < 4; ++i) {
        ellipsePath(cr, x + s * (1.05 + 0.12 * i), y - s * (0.2 - 0.25 * i), s * 0.04, s * 0.07);
        setColor(cr, hex(0x9fd4f2, 0.9));
        cairo_fill(cr);
    }
}

void book(cairo_t* cr, double x, double y, double s, double lw) {
    cairo_new_path(cr);
    cairo_move_to(cr, x, y - s * 0.3);
    cairo_curve_to(cr, x - s * 0.25, y - s * 0.4, x - s * 0.5, y - s * 0.35, x - s * 0.6, y - s * 0.3);
    cairo_line_to(cr, x - s * 0.6, y + s * 0.35);
    cairo_curve_to(cr, x - s * 0.5, y + s * 0.3, x - s * 0.25, y + s * 0.3, x, y + s * 0.4);
    cairo_curve_to(cr, x + s * 0.25, y + s * 0.3, x + s * 0.5, y + s * 0.3, x + s * 0.6, y + s * 0.35);
    cairo_line_to(cr, x + s * 0.6, y - s * 0.3);
    cairo_curve_to(cr, x + s * 0.5, y - s * 0.35, x + s * 0.25, y - s * 0.4, x, y - s * 0.3);
    cairo_close_path(cr);
    fillAndLine(cr, hex(0xfffaf0), hex(0xb08a70), lw);
    cairo_move_to(cr, x, y - s * 0.3);
    cairo_line_to(cr, x, y + s * 0.4);
    strokeLine(cr, hex(0xb08a70), lw);
    for (int i = 0; i < 3; ++i) {
        cairo_move_to(cr, x - s * 0.5, y - s * 0.12 + i * s * 0.14);
        cairo_line_to(cr, x - s * 0.1, y - s * 0.1 + i * s * 0.14);
        cairo_move_to(cr, x + s * 0.1, y - s * 0.1 + i * s * 0.14);
        cairo_line_to(cr, x + s * 0.5, y - s * 0.12 + i * s * 0.14);
    }
    strokeLine(cr, hex(0xd8c0b0), lw * 0.7);
}

void basket(cairo_t* cr, double x, double y, double s, double lw) {
    cairo_new_path(cr);
    cairo_arc(cr, x, y - s * 0.1, s * 0.45, M_PI, 2 * M_PI);
    strokeLine(cr, hex(0xb9835a), s * 0.07);
    for (int i = 0; i < 5; ++i) flower(cr, i % 6 + 1, x - s * 0.4 + i * s * 0.2, y - s * 0.05, s * 0.16, i * 30);
    cairo_new_path(cr);
    cairo_move_to(cr, x - s * 0.55, y);
    cairo_line_to(cr, x + s * 0.55, y);
    cairo_line_to(cr, x + s * 0.4, y + s * 0.45);
    cairo_line_to(cr, x - s * 0.4, y + s * 0.45);
    cairo_close_path(cr);
    fillAndLine(cr, hex(0xe8b98a), hex(0xb9835a), lw);
    for (int i = 1; i < 3; ++i) {
        cairo_move_to(cr, x - s * 0.5, y + i * s * 0.15);
        cairo_line_to(cr, x + s * 0.5, y + i * s * 0.15);
    }
    strokeLine(cr, hex(0xc99870), lw * 0.8);
}

void umbrella(cairo_t* cr, double hx, double hy, double s, double lw) {
    const double top = hy - s * 1.3;
    cairo_move_to(cr, hx, hy);
    cairo_line_to(cr, hx, top);
    strokeLine(cr, hex(0x9b7b6b), lw * 2);
    cairo_new_path(cr);
    cairo_arc(cr, hx, top + s * 0.05, s * 0.8, M_PI, 2 * M_PI);
    for (int i = 3; i >= 0; --i) {
        const double x1 = hx - s * 0.8 + s * 0.4 * i;
        cairo_curve_to(cr, x1 + s * 0.3, top - s * 0.05, x1 + s * 0.1, top - s * 0.05, x1, top + s * 0.05);
    }
    cairo_close_path(cr);
    fillAndLine(cr, hex(0xffb3c6), hex(0xd46d8c), lw);
    cairo_new_path(cr);
    cairo_arc(cr, hx, top + s * 0.05, s * 0.8, M_PI * 1.1, M_PI * 1.3);
    strokeLine(cr, withAlpha(pal::white, 0.7), lw * 1.5);
}

void lantern(cairo_t* cr, double x, double y, double s, double lw) {
    glow(cr, x, y + s * 0.45, s * 1.4, hex(0xfff0a0, 0.55));
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x, y + s * 0.15);
    strokeLine(cr, hex(0x8a6a50), lw);
    roundedRect(cr, x - s * 0.28, y + s * 0.15, s * 0.56, s * 0.65, s * 0.2);
    fillAndLine(cr, hex(0xfff3b0), hex(0xd49a50), lw);
    ellipsePath(cr, x, y + s * 0.48, s * 0.1, s * 0.16);
    setColor(cr, hex(0xffb040));
    cairo_fill(cr);
}

void wreathInHands(cairo_t* cr, double x, double y, double s) {
    for (int i = 0; i < 12; ++i) {
        const double a = i * 2 * M_PI / 12;
        leafShape(cr, x + std::cos(a) * s * 0.45, y + std::sin(a) * s * 0.45, s * 0.25, a * 180 / M_PI + 100,
                  hex(0x8fcf98));
    }
    for (int i = 0; i < 8; ++i) {
        const double a = i * 2 * M_PI / 8 + 0.2;
        flower(cr, i % 6 + 1, x + std::cos(a) * s * 0.45, y + std::sin(a) * s * 0.45, s * 0.16, i * 40);
    }
}

void bud(cairo_t* cr, double cx, double footY, double height) {
    // Phase 1: a baby asleep in an opening pink bud on a short stem.
    const double s = height;
    const double lw = s * 0.012;
    cairo_move_to(cr, cx, footY);
    cairo_curve_to(cr, cx - s * 0.03, footY - s * 0.15, cx + s * 0.03, footY - s * 0.25, cx, footY - s * 0.33);
    strokeLine(cr, hex(0x6fae72), s * 0.045);
    leafShape(cr, cx, footY - s * 0.1, s * 0.32, -150, hex(0x9bd39d));
    leafShape(cr, cx, footY - s * 0.16, s * 0.3, -30, hex(0x9bd39d));
    const double by = footY - s * 0.55;  // centre of the bud
    // back petals
    for (int sgn = -1; sgn <= 1; sgn += 2) {
        cairo_new_path(cr);
        cairo_move_to(cr, cx, by + s * 0.25);
        cairo_curve_to(cr, cx + sgn * s * 0.45, by + s * 0.2, cx + sgn * s * 0.5, by - s * 0.2, cx + sgn * s * 0.3,
                       by - s * 0.38);
        cairo_curve_to(cr, cx + sgn * s * 0.2, by - s * 0.15, cx + sgn * s * 0.05, by - s * 0.1, cx, by - s * 0.05);
        cairo_close_path(cr);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, by - s * 0.4, 0, by + s * 0.25);
        cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.85, 0.9);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.96, 0.6, 0.72);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        strokeLine(cr, hex(0xd46d8c), lw);
    }
    // the baby
    const double R = s * 0.17;
    cairo_save(cr);
    cairo_translate(cr, cx, by - s * 0.02);
    cairo_rotate(cr, -0.12);
    ellipsePath(cr, 0, 0, R, R * 0.95);
    fillAndLine(cr, kSkin, kSkinLine, lw);
    face(cr, R, true, lw);
    cairo_new_path(cr);
    cairo_move_to(cr, -R * 0.1, -R * 0.95);
    cairo_curve_to(cr, -R * 0.2, -R * 1.3, R * 0.25, -R * 1.35, R * 0.15, -R * 1.05);
    strokeLine(cr, kHair, R * 0.12);
    cairo_restore(cr);
    // front petal, a blanket over the baby
    cairo_new_path(cr);
    cairo_move_to(cr, cx - s * 0.32, by + s * 0.05);
    cairo_curve_to(cr, cx - s * 0.1, by + s * 0.16, cx + s * 0.1, by + s * 0.16, cx + s * 0.32, by + s * 0.05);
    cairo_curve_to(cr, cx + s * 0.3, by + s * 0.25, cx + s * 0.15, by + s * 0.3, cx, by + s * 0.3);
    cairo_curve_to(cr, cx - s * 0.15, by + s * 0.3, cx - s * 0.3, by + s * 0.25, cx - s * 0.32, by + s * 0.05);
    cairo_close_path(cr);
    {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, by, 0, by + s * 0.3);
        cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.8, 0.86);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.94, 0.52, 0.66);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
    }
    strokeLine(cr, hex(0xd46d8c), lw);
    sparkle(cr, cx + s * 0.32, by - s * 0.3, s * 0.05, hex(0xfff4b0));
    sparkle(cr, cx - s * 0.36, by - s * 0.18, s * 0.035, hex(0xffffff));
}

}  // namespace

double heroineStature(int phase) {
    phase = std::clamp(phase, 1, kPhases);
    return 0.42 + 0.58 * (phase - 1) / (kPhases - 1);
}

void drawHeroine(cairo_t* cr, int phase, double cx, double footY, double height) {
    phase = std::clamp(phase, 1, kPhases);
    cairo_save(cr);
    if (phase == 1) {
        groundShadow(cr, cx, footY, height * 0.25, height * 0.05, 0.25);
        bud(cr, cx, footY, height);
        cairo_restore(cr);
        return;
    }
    const Look look = lookOf(phase);
    const double R = height / (2 * look.headsTall);
    const double lw = std::max(1.0, R * 0.045);
    const double headY = footY - height + R;
    const double neckY = headY + R * 0.95;
    const double body = height - 2 * R;
    const double hemY = neckY + body * (phase == 11 ? 0.8 : phase >= 9 ? 0.68 : 0.6);
    const double shoulder = R * (0.58 + 0.035 * phase);
    const double hem = R * (0.95 + 0.07 * phase) * (phase == 2 ? 0.8 : 1.0);

    groundShadow(cr, cx, footY, R * 1.3, R * 0.3, 0.25);

    // the back hair falls behind the body, so it is drawn before everything else
    cairo_save(cr);
    cairo_translate(cr, cx, headY);
    backHair(cr, R, look.hairLength, lw);
    cairo_restore(cr);

    // legs and shoes
    for (int s = -1; s <= 1; s += 2) {
        const double lx = cx + s * R * 0.28;
        cairo_move_to(cr, lx, hemY - R * 0.1);
        cairo_line_to(cr, lx, footY - R * 0.12);
        strokeLine(cr, kSkinLine, R * 0.26 + lw * 2);
        cairo_move_to(cr, lx, hemY - R * 0.1);
        cairo_line_to(cr, lx, footY - R * 0.12);
        strokeLine(cr, phase == 9 || phase == 7 ? hex(0xfdf7f2) : kSkin, R * 0.26);
        ellipsePath(cr, lx + s * R * 0.06, footY - R * 0.08, R * 0.2, R * 0.12);
        fillAndLine(cr, phase == 7 ? hex(0xfff07a) : mix(look.trim, hex(0xc06a80), 0.35), hex(0x8a5060), lw);
    }

    // dress: a fitted bodice down to the waist, then a flared skirt with a scalloped hem
    const double waistY = neckY + body * (phase <= 3 ? 0.22 : 0.3);
    const double waist = shoulder * (phase <= 3 ? 1.0 : 0.82);
    cairo_new_path(cr);
    cairo_move_to(cr, cx - shoulder, neckY + R * 0.15);
    cairo_curve_to(cr, cx - shoulder * 1.05, neckY + R * 0.5, cx - waist, waistY - R * 0.3, cx - waist, waistY);
    cairo_curve_to(cr, cx - waist - (hem - waist) * 0.3, waistY + (hemY - waistY) * 0.3, cx - hem * 0.95,
                   hemY - (hemY - waistY) * 0.2, cx - hem, hemY);
    for (int i = 0; i < 5; ++i) {  // scalloped hem, left to right
        const double x0 = cx - hem + i * hem * 0.4;
        cairo_curve_to(cr, x0 + hem * 0.1, hemY + R * 0.18, x0 + hem * 0.3, hemY + R * 0.18, x0 + hem * 0.4, hemY);
    }
    cairo_curve_to(cr, cx + hem * 0.95, hemY - (hemY - waistY) * 0.2, cx + waist + (hem - waist) * 0.3,
                   waistY + (hemY - waistY) * 0.3, cx + waist, waistY);
    cairo_curve_to(cr, cx + waist, waistY - R * 0.3, cx + shoulder * 1.05, neckY + R * 0.5, cx + shoulder,
                   neckY + R * 0.15);
    cairo_curve_to(cr, cx + shoulder * 0.5, neckY - R * 0.05, cx - shoulder * 0.5, neckY - R * 0.05, cx - shoulder,
                   neckY + R * 0.15);
    cairo_close_path(cr);
    {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, neckY, 0, hemY);
        const Rgb top = mix(look.dress, pal::white, 0.3);
        cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
        cairo_pattern_add_color_stop_rgb(g, 1, look.dress.r, look.dress.g, look.dress.b);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
    }
    strokeLine(cr, mix(look.dress, hex(0x6a4050), 0.4), lw);
    if (phase > 3) {
        cairo_new_path(cr);
        cairo_move_to(cr, cx - waist * 1.02, waistY);
        cairo_line_to(cr, cx + waist * 1.02, waistY);
        strokeLine(cr, look.trim, R * 0.14);
    }
    // skirt folds
    for (int s = -1; s <= 1; s += 2) {
        cairo_new_path(cr);
        cairo_move_to(cr, cx + s * waist * 0.4, waistY + R * 0.15);
        cairo_curve_to(cr, cx + s * waist * 0.5, waistY + (hemY - waistY) * 0.5, cx + s * hem * 0.45,
                       hemY - R * 0.3, cx + s * hem * 0.5, hemY - R * 0.05);
        strokeLine(cr, withAlpha(mix(look.dress, hex(0x6a4050), 0.3), 0.5), lw);
    }
    // trim line above the hem and a collar
    cairo_new_path(cr);
    cairo_move_to(cr, cx - hem * 0.93, hemY - R * 0.18);
    cairo_curve_to(cr, cx - hem * 0.3, hemY - R * 0.08, cx + hem * 0.3, hemY - R * 0.08, cx + hem * 0.93,
                   hemY - R * 0.18);
    strokeLine(cr, look.trim, R * 0.1);
    cairo_new_path(cr);
    cairo_move_to(cr, cx - shoulder * 0.7, neckY + R * 0.05);
    cairo_curve_to(cr, cx - shoulder * 0.4, neckY + R * 0.4, cx - R * 0.05, neckY + R * 0.3, cx, neckY + R * 0.12);
    cairo_curve_to(cr, cx + R * 0.05, neckY + R * 0.3, cx + shoulder * 0.4, neckY + R * 0.4, cx + shoulder * 0.7,
                   neckY + R * 0.05);
    cairo_close_path(cr);
    fillAndLine(cr, look.trim, mix(look.trim, hex(0x6a4050), 0.35), lw);
    // little flower buttons or a ribbon
    if (phase == 4) {  // apron
        roundedRect(cr, cx - hem * 0.45, neckY + body * 0.28, hem * 0.9, hemY - neckY - body * 0.3, R * 0.15);
        fillAndLine(cr, hex(0xffffff, 0.92), hex(0xe0a0b0), lw);
        heartPath(cr, cx, neckY + body * 0.45, R * 0.3);
        setColor(cr, hex(0xff9fb8));
        cairo_fill(cr);
    } else if (phase == 7) {  // raincoat buttons
        for (int i = 0; i < 3; ++i) {
            cairo_arc(cr, cx, neckY + R * 0.55 + i * R * 0.35, R * 0.07, 0, 2 * M_PI);
            fillAndLine(cr, hex(0xfff6a8), hex(0xc0a050), lw * 0.7);
        }
    } else if (phase == 9) {  // winter coat: fluffy hem and pompoms
        for (int i = 0; i < 9; ++i) {
            cairo_arc(cr, cx - hem * 0.95 + i * hem * 0.237, hemY, R * 0.13, 0, 2 * M_PI);
            setColor(cr, pal::white);
            cairo_fill(cr);
        }
        for (int s = -1; s <= 1; s += 2) {
            cairo_arc(cr, cx + s * R * 0.12, neckY + R * 0.45, R * 0.1, 0, 2 * M_PI);
            fillAndLine(cr, hex(0xffc6d6), hex(0xd07a90), lw * 0.7);
        }
    } else if (phase == 11) {  // moon gown: a crescent brooch and a sash of stars
        cairo_new_path(cr);
        cairo_arc(cr, cx, neckY + R * 0.5, R * 0.16, 0, 2 * M_PI);
        cairo_arc_negative(cr, cx + R * 0.07, neckY + R * 0.45, R * 0.13, 2 * M_PI, 0);
        setColor(cr, hex(0xffe27a));
        cairo_fill(cr);
        for (int i = 0; i < 6; ++i)
            fillStar(cr, cx - hem * 0.7 + i * hem * 0.28, hemY - R * 0.5 - std::sin(i * 0.9) * R * 0.15, R * 0.08,
                     hex(0xffe9a0));
    } else {
        const double ry = neckY + R * 0.55;
        cairo_new_path(cr);
        cairo_move_to(cr, cx, ry);
        cairo_line_to(cr, cx - R * 0.28, ry - R * 0.16);
        cairo_line_to(cr, cx - R * 0.28, ry + R * 0.16);
        cairo_close_path(cr);
        cairo_move_to(cr, cx, ry);
        cairo_line_to(cr, cx + R * 0.28, ry - R * 0.16);
        cairo_line_to(cr, cx + R * 0.28, ry + R * 0.16);
        cairo_close_path(cr);
        fillAndLine(cr, hex(0xff8fab), hex(0xd0607f), lw * 0.8);
        cairo_arc(cr, cx, ry, R * 0.07, 0, 2 * M_PI);
        setColor(cr, hex(0xff6f95));
        cairo_fill(cr);
    }
    if (phase == 8) {  // autumn scarf
        roundedRect(cr, cx - shoulder * 1.05, neckY - R * 0.05, shoulder * 2.1, R * 0.32, R * 0.15);
        fillAndLine(cr, hex(0xf5c06a), hex(0xc08a40), lw);
        roundedRect(cr, cx + shoulder * 0.3, neckY + R * 0.1, R * 0.28, R * 0.9, R * 0.1);
        fillAndLine(cr, hex(0xf5c06a), hex(0xc08a40), lw);
    }

    // arms and what the hands hold
    const double sy = neckY + R * 0.3;
    const double handY = neckY + body * 0.42;
    const Rgb sleeve = mix(look.dress, pal::white, 0.15);
    switch (phase) {
        case 4:
            arm(cr, cx - shoulder, sy, cx - hem * 0.9, handY, sleeve, R, lw);
            arm(cr, cx + shoulder, sy, cx + hem * 0.85, handY - R * 0.1, sleeve, R, lw);
            wateringCan(cr, cx + hem * 1.05, handY + R * 0.25, R * 0.8, lw);
            break;
        case 5:
            book(cr, cx, handY - R * 0.15, R * 0.9, lw);
            arm(cr, cx - shoulder, sy, cx - R * 0.45, handY, sleeve, R, lw);
            arm(cr, cx + shoulder, sy, cx + R * 0.45, handY, sleeve, R, lw);
            break;
        case 6:
            arm(cr, cx - shoulder, sy, cx - hem * 0.95, handY + R * 0.1, sleeve, R, lw);
            basket(cr, cx + hem * 0.95, handY + R * 0.2, R * 0.95, lw);
            arm(cr, cx + shoulder, sy, cx + hem * 0.95, handY - R * 0.15, sleeve, R, lw);
            break;
        case 7:
            arm(cr, cx - shoulder, sy, cx - hem * 0.9, handY + R * 0.1, sleeve, R, lw);
            umbrella(cr, cx + hem * 0.75, handY - R * 0.1, R * 1.6, lw);
            arm(cr, cx + shoulder, sy, cx + hem * 0.75, handY - R * 0.1, sleeve, R, lw);
            break;
        case 9:
            arm(cr, cx - shoulder, sy, cx - hem * 0.85, handY + R * 0.1, sleeve, R, lw);
            lantern(cr, cx + hem * 0.95, handY - R * 0.1, R * 1.0, lw);
            arm(cr, cx + shoulder, sy, cx + hem * 0.95, handY - R * 0.1, sleeve, R, lw);
            break;
        case 10:
            wreathInHands(cr, cx, handY + R * 0.1, R * 1.3);
            arm(cr, cx - shoulder, sy, cx - R * 0.55, handY + R * 0.1, sleeve, R, lw);
            arm(cr, cx + shoulder, sy, cx + R * 0.55, handY + R * 0.1, sleeve, R, lw);
            break;
        case 11:
            arm(cr, cx - shoulder, sy, cx - hem * 0.85, handY - R * 0.3, sleeve, R, lw);
            arm(cr, cx + shoulder, sy, cx + hem * 0.85, handY - R * 0.3, sleeve, R, lw);
            for (int s = -1; s <= 1; s += 2) sparkle(cr, cx + s * hem * 1.05, handY - R * 0.6, R * 0.22, hex(0xfff2b0));
            break;
        case 2:  // arms up, as toddlers do when they want to be picked up
            arm(cr, cx - shoulder, sy, cx - hem * 1.1, sy - R * 0.5, sleeve, R, lw);
            arm(cr, cx + shoulder, sy, cx + hem * 1.1, sy - R * 0.5, sleeve, R, lw);
            break;
        default:
            arm(cr, cx - shoulder, sy, cx - hem * 0.9, handY, sleeve, R, lw);
            arm(cr, cx + shoulder, sy, cx + hem * 0.9, handY, sleeve, R, lw);
            break;
    }

    cairo_save(cr);
    cairo_translate(cr, cx, headY);
    head(cr, R, look, phase, lw);
    cairo_restore(cr);
    cairo_restore(cr);
}

}  // namespace assetgen
