/*
 * Paints the garden in layers from back to front, so each step relies on what already lies beneath
 * it. drawScene picks a palette for the phase, clips to its rectangle, then lays down sky, sun or
 * moon, clouds, hills, ground, fence, flowers and weather. A single random stream seeded from the
 * phase feeds the stars, clouds, flowers and weather in turn, so adding or removing one draw moves
 * everything placed after it. Clouds, moons and butterflies are also offered on their own, and
 * drawPastelBackdrop reuses the cloud with a seed from its caller.
 */
#include "scene.h"

#include <algorithm>
#include <cmath>

#include "heroine.h"
#include "paint.h"

namespace assetgen {

namespace {

// One soft puff: opaque in the middle, fading out over its outer third, so clouds have no hard edge.
void puff(cairo_t* cr, double x, double y, double r, Rgb c) {
    // With r = 100 the colour is solid out to 62 and reaches zero opacity at 100. The last stop
    // repeats the same colour with alpha 0, so the rim fades without shifting in hue.
    cairo_pattern_t* g = cairo_pattern_create_radial(x, y, 0, x, y, r);
    cairo_pattern_add_color_stop_rgba(g, 0, c.r, c.g, c.b, 1);
    cairo_pattern_add_color_stop_rgba(g, 0.62, c.r, c.g, c.b, 1);
    cairo_pattern_add_color_stop_rgba(g, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, g);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
    // The context holds its own reference to the source pattern, so this releases only the one
    // taken at creation.
    cairo_pattern_destroy(g);
}

}  // namespace

// Phase 10 gives "第10章", while 11 and above give the closing title. There is no lower clamp as in
// drawScene, so the caller passes 1 or more.
std::string chapterLabel(int phase) { return phase >= 11 ? "终章" : "第" + std::to_string(phase) + "章"; }

void cloud(cairo_t* cr, double cx, double cy, double s, double alpha) {
    cloudTinted(cr, cx, cy, s, alpha, pal::white, hex(0xdcdcf2));
}

// The seed comes from position and size, so a cloud redrawn in the same spot keeps its shape,
// while moving it may reshuffle the puffs. For cx = 100, cy = 50, s = 20 the seed is 700 + 650 +
// 60 = 1410. That sum must not be negative, since converting a negative double to an unsigned type
// is undefined.
void cloudTinted(cairo_t* cr, double cx, double cy, double s, double alpha, Rgb body, Rgb shade) {
    // Layered in one group, then laid on the sky at the cloud's opacity: a shaded underside first, the
    // sunlit puffs over it, a brighter rim on top. Overlaps inside the group never stack up.
    Rng rng(static_cast<uint32_t>(cx * 7 + cy * 13 + s * 3));
    cairo_push_group(cr);
    const int n = 6;
    double xs[n], ys[n], rs[n];
    for (int i = 0; i < n; ++i) {
        const double f = (i + 0.5) / n;
        // Six centres spread over 1.25 s: with s = 100 they run from cx - 62.5 to cx + 62.5, each
        // jittered by up to 5. The sine makes the middle puffs larger, about 41 against 27 at the
        // ends before the random factor. Lifting each by 0.45 of its radius raises the big ones
        // most, giving a domed top over a flatter base.
        xs[i] = cx + (f - 0.5) * s * 1.5 + rng.range(-0.05, 0.05) * s;
        rs[i] = s * (0.22 + 0.2 * std::sin(f * M_PI)) * rng.range(0.85, 1.1);
        ys[i] = cy - rs[i] * 0.45;
    }
    // Each layer has its own loop so that every shade lies below every body puff; in one loop the
    // shade of a puff would darken the body of its left neighbour.
    for (int i = 0; i < n; ++i) puff(cr, xs[i], ys[i] + s * 0.1, rs[i] * 1.05, shade);
    for (int i = 0; i < n; ++i) puff(cr, xs[i], ys[i] - s * 0.02, rs[i] * 0.95, body);
    // The two end puffs get no highlight, which keeps the brightness towards the middle of the
    // cloud.
    for (int i = 1; i < n - 1; ++i) puff(cr, xs[i] - rs[i] * 0.15, ys[i] - rs[i] * 0.3, rs[i] * 0.5, mix(body, pal::white, 0.6));
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
}

// The glow is painted straight onto the sky, outside the group, so cutting the disc leaves it
// whole and it shows through the dark side.
void crescentMoon(cairo_t* cr, double mx, double my, double r) {
    // the lit sliver only: the dark part of the moon is cut out, so no star or disc shows through it
    glow(cr, mx - r * 0.35, my + r * 0.15, r * 3.2, hex(0xfff4c0, 0.32));
    // The group is what makes the cut possible: CLEAR erases whatever is on the current target,
    // and without a separate one it would punch a hole in the sky.
    cairo_push_group(cr);
    cairo_arc(cr, mx, my, r, 0, 2 * M_PI);
    cairo_pattern_t* g = cairo_pattern_create_radial(mx - r * 0.5, my + r * 0.2, r * 0.1, mx, my, r);
    cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.99, 0.9);
    cairo_pattern_add_color_stop_rgb(g, 1, 1.0, 0.9, 0.62);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    // With r = 100 the cutting circle has radius 86 and its centre lies about 50 away, up and to
    // the right. It reaches past the moon's edge on that side and leaves a sliver about 65 thick
    // at its widest, facing lower left.
    cairo_arc(cr, mx + r * 0.42, my - r * 0.28, r * 0.86, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
}

// The gradient's inner circle sits up and to the left of the centre, so the disc looks rounded and
// not flat.
void fullMoon(cairo_t* cr, double mx, double my, double r) {
    glow(cr, mx, my, r * 3.2, hex(0xfff4c0, 0.42));
    cairo_arc(cr, mx, my, r, 0, 2 * M_PI);
    cairo_pattern_t* g = cairo_pattern_create_radial(mx - r * 0.3, my - r * 0.3, r * 0.1, mx, my, r);
    cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.99, 0.92);
    cairo_pattern_add_color_stop_rgb(g, 1, 1.0, 0.92, 0.7);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // soft maria, so it reads as the moon and not a lamp
    const double spots[][3] = {{-0.3, -0.15, 0.22}, {0.2, 0.1, 0.28}, {-0.05, 0.4, 0.16}, {0.35, -0.35, 0.12}};
    // Each entry is x offset, y offset and radius in units of r. Nothing clips the spots to the
    // disc, so offset distance plus radius must stay below 1; the furthest, at (0.35, -0.35),
    // reaches about 0.61.
    for (const auto& sp : spots) {
        cairo_pattern_t* m = cairo_pattern_create_radial(mx + sp[0] * r, my + sp[1] * r, 0, mx + sp[0] * r,
                                                         my + sp[1] * r, sp[2] * r);
        cairo_pattern_add_color_stop_rgba(m, 0, 0.9, 0.8, 0.6, 0.35);
        cairo_pattern_add_color_stop_rgba(m, 1, 0.9, 0.8, 0.6, 0);
        cairo_set_source(cr, m);
        cairo_arc(cr, mx + sp[0] * r, my + sp[1] * r, sp[2] * r, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(m);
    }
}

// The origin is moved to the middle of the body, so the wings turn about it. A positive angle
// turns clockwise on a surface whose y grows downwards.
void butterfly(cairo_t* cr, double x, double y, double s, double angleDeg) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angleDeg * M_PI / 180);
    // One set of curves serves both sides: sgn is -1, then 1, and mirrors every x coordinate.
    // Upper and lower wing form one closed path that passes through the origin between them.
    for (int sgn = -1; sgn <= 1; sgn += 2) {
        cairo_new_path(cr);
        cairo_move_to(cr, 0, 0);
        cairo_curve_to(cr, sgn * s * 0.4, -s * 1.0, sgn * s * 1.15, -s * 0.85, sgn * s * 0.95, -s * 0.2);
        cairo_curve_to(cr, sgn * s * 0.9, 0, sgn * s * 0.5, s * 0.05, 0, 0);
        cairo_curve_to(cr, sgn * s * 0.6, s * 0.1, sgn * s * 0.8, s * 0.6, sgn * s * 0.4, s * 0.65);
        cairo_curve_to(cr, sgn * s * 0.2, s * 0.65, sgn * s * 0.05, s * 0.3, 0, 0);
        cairo_close_path(cr);
        cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, s * 0.1, 0, 0, s * 1.1);
        cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.93, 0.96);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.97, 0.55, 0.72);
        cairo_set_source(cr, g);
        // The path is kept for the outline stroked below; a plain fill would consume it.
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        setColor(cr, hex(0xc9587f));
        cairo_set_line_width(cr, s * 0.06);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
        cairo_arc(cr, sgn * s * 0.62, -s * 0.5, s * 0.12, 0, 2 * M_PI);
        setColor(cr, pal::white);
        cairo_fill(cr);
    }
    // The body comes last to cover the point where the two pairs of wings meet.
    ellipsePath(cr, 0, 0, s * 0.07, s * 0.35);
    setColor(cr, hex(0x7a4a5a));
    cairo_fill(cr);
    cairo_restore(cr);
}

namespace {

// The night flag selects stars and a moon in place of the sun. Fence, flowers and weather go by
// the phase number instead, so a new night theme does not change those by itself.
struct Theme {
    Rgb skyTop, skyBottom, hill1, hill2, ground;
    bool night;
};

// The default is the palette of phase 11; drawScene clamps the phase before calling, so no stray
// number falls through to it.
Theme themeOf(int phase) {
    switch (phase) {
        case 1: return {hex(0xffd9e4), hex(0xfff3e6), hex(0xc6eac8), hex(0xb0dfb6), hex(0xa6d9a8), false};
        case 2: return {hex(0xbfe4fb), hex(0xfff6ea), hex(0xc9edc6), hex(0xaee0b0), hex(0xa3d8a2), false};
        case 3: return {hex(0xaee0f8), hex(0xeefaf2), hex(0xbfeab8), hex(0xa8dea8), hex(0x9dd69a), false};
        case 4: return {hex(0xc6e8ff), hex(0xfffbe6), hex(0xcdeebf), hex(0xb2e0a8), hex(0xa5d89c), false};
        case 5: return {hex(0xd7d4fb), hex(0xfff1f3), hex(0xc8e6c6), hex(0xb0dab4), hex(0xa4d2a8), false};
        case 6: return {hex(0x9fd8ff), hex(0xfff5cf), hex(0xbfe8a6), hex(0xa6dc92), hex(0x9ad488), false};
        case 7: return {hex(0x8a98b8), hex(0xc9d3e6), hex(0x9fbfa8), hex(0x8cb09a), hex(0x86a892), false};
        case 8: return {hex(0xffc9a6), hex(0xfff0d8), hex(0xf0cf94), hex(0xe3b87e), hex(0xd9b07a), false};
        case 9: return {hex(0x3d4a86), hex(0x9aa6d6), hex(0xe8eef8), hex(0xd8e2f2), hex(0xeef2fb), true};
        case 10: return {hex(0xffd0e0), hex(0xfff8ee), hex(0xc9efc9), hex(0xb3e4b5), hex(0xa9dcaa), false};
        default: return {hex(0x2f2f6e), hex(0x8d7fc6), hex(0x5c6aa6), hex(0x4f5c96), hex(0x55609a), true};
    }
}

// The sky: the two colours of the theme with a lighter band towards the horizon.
void skyGradient(cairo_t* cr, double x, double y, double w, double h, Rgb top, Rgb bottom) {
    // The rectangle runs 2 units past the horizon so no seam opens along the ground line; the
    // hills and ground painted later cover the excess. The gradient itself still ends at y + h.
    cairo_rectangle(cr, x, y, w, h + 2);
    fillVertical(cr, y, y + h,
                 {{0, top}, {0.5, mix(top, bottom, 0.55)}, {0.85, bottom}, {1, mix(bottom, pal::white, 0.35)}});
}

// The ridge stays between 0.1 and 1.0 of the height above baseY: for a height of 100, between 10
// and 100 units up. The shape is then filled down to `bottom`.
void hill(cairo_t* cr, double x, double w, double baseY, double height, double phaseShift, Rgb c, double bottom) {
    cairo_new_path(cr);
    cairo_move_to(cr, x, bottom);
    // Repeated steps of 0.02 gather rounding error, so the limit lies slightly above 1. Otherwise
    // the last point could be dropped and the right edge would slant instead of falling straight.
    for (double t = 0; t <= 1.0001; t += 0.02) {
        const double yy = baseY - height * (0.55 + 0.45 * std::sin(t * M_PI * 1.6 + phaseShift));
        cairo_line_to(cr, x + t * w, yy);
    }
    cairo_line_to(cr, x + w, bottom);
    cairo_close_path(cr);
    setColor(cr, c);
    cairo_fill(cr);
}

}  // namespace

// `moonlit` replaces only the palette and the moon. The phase still decides the random layout,
// hill outlines, fence, flowers and weather, so a moonlit chapter 1 keeps its petals.
void drawScene(cairo_t* cr, int phase, double x, double y, double w, double h, double groundY, bool moonlit) {
    // Clamping comes first because the seed, the palette and the later phase checks all use this
    // value.
    phase = std::clamp(phase, 1, kPhases);
    // A moonlit garden: a deep blue sky paling to silver lavender, hills and grass in moonlight.
    const Theme t = moonlit ? Theme{hex(0x353a7a), hex(0xb4b0dc), hex(0x8fa6c4), hex(0x7f98b8), hex(0x86a2b6), true}
                            : themeOf(phase);
    const bool fullMoon = phase == 11 || moonlit;
    Rng rng(static_cast<uint32_t>(phase * 97 + 7));
    // Clouds, hills and flowers may overrun the rectangle, and the clip trims them. The restore at
    // the end lifts it again for the caller.
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    skyGradient(cr, x, y, w, groundY - y, t.skyTop, t.skyBottom);

    // sun, moon and the sky's weather
    const double skyH = groundY - y;
    if (t.night) {
        const double mx = x + w * 0.74, my = y + skyH * 0.22, mr = w * (fullMoon ? 0.13 : 0.085);
        for (int i = 0; i < 60; ++i) {
            const double sx = x + rng.range(0, w), sy = y + rng.range(0, skyH * 0.7);
            const double ss = rng.range(1.0, 3.2) * w / 600;
            // The margin of 1.3 radii also keeps the unlit side of the crescent empty. Skipped
            // stars are not replaced, so up to 60 appear.
            if (std::hypot(sx - mx, sy - my) < mr * 1.3) continue;  // the moon hides what is behind it
            if (i % 6 == 0)
                sparkle(cr, sx, sy, ss * 2.5, hex(0xfff6c8, 0.9));
            else
                glow(cr, sx, sy, ss * 1.4, hex(0xffffff, rng.range(0.6, 0.95)));
        }
        // a faint band of haze along the horizon
        verticalGradient(cr, x, y + skyH * 0.55, w, skyH * 0.45, withAlpha(t.skyBottom, 0), withAlpha(hex(0xd8c8f0), 0.35));
        // The qualified name is needed because the local bool hides the function of the same name.
        if (fullMoon)
            assetgen::fullMoon(cr, mx, my, mr);
        else
            crescentMoon(cr, mx, my, mr);
        for (int i = 0; i < 2; ++i)  // thin night clouds drifting below the moon
            cloudTinted(cr, x + w * (0.25 + 0.45 * i), y + skyH * (0.38 + 0.12 * i), w * 0.32, 0.22, hex(0xc8c0ec),
                        hex(0x8f86c8));
    } else if (phase == 7) {
        for (int i = 0; i < 4; ++i)  // far, pale storm clouds, then heavy near ones
            cloudTinted(cr, x + w * (0.1 + 0.27 * i), y + skyH * rng.range(0.3, 0.42), w * 0.34, 0.55, hex(0xb9c2d8),
                        hex(0x8a93ad));
        // Centres run from -0.05 w to 1.0 w, so the near bank overhangs both sides and leaves no
        // clear strip at the edges.
        for (int i = 0; i < 4; ++i)
            cloudTinted(cr, x + w * (-0.05 + 0.35 * i), y + skyH * rng.range(0.05, 0.2), w * 0.5, 0.92, hex(0x9aa4bf),
                        hex(0x6f7894));
    } else {
        const double sx = x + w * 0.8, sy = y + skyH * 0.18;
        glow(cr, sx, sy, w * 0.3, hex(0xfff3b8, phase == 6 ? 0.9 : 0.6));
        glow(cr, sx, sy, w * 0.09, hex(0xfffbe0, 0.9));
        cairo_arc(cr, sx, sy, w * 0.055, 0, 2 * M_PI);
        setColor(cr, hex(0xfff6c8));
        cairo_fill(cr);
        // two layers of clouds: small pale ones far off near the hills, fuller ones higher up
        for (int i = 0; i < 3; ++i)
            cloud(cr, x + rng.range(0.0, 1.0) * w, y + rng.range(0.5, 0.62) * skyH, w * rng.range(0.14, 0.2), 0.55);
        // Each cloud keeps to its own column, at 0.12, 0.48 or 0.84 of the width with at most 0.08
        // of drift, so two centres never come closer than 0.2 w.
        for (int i = 0; i < 3; ++i)
            cloud(cr, x + (0.12 + 0.36 * i + rng.range(-0.08, 0.08)) * w, y + rng.range(0.1, 0.36) * skyH,
                  w * rng.range(0.2, 0.3), 0.9);
    }

    // hills and the ground
    const double bottom = y + h;
    // With 1000 units of sky the far ridge lies 138 to 300 above the ground line and the near one
    // 32 to 140. The far one must be drawn first. The phase shifts both waves, which gives each
    // chapter its own skyline.
    hill(cr, x, w, groundY - (groundY - y) * 0.12, (groundY - y) * 0.18, phase * 0.7, t.hill1, bottom);
    hill(cr, x, w, groundY - (groundY - y) * 0.02, (groundY - y) * 0.12, phase * 1.3 + 2, t.hill2, bottom);
    // Both hills are filled to the bottom edge, and this rectangle covers their lower part to
    // leave a straight ground line.
    cairo_rectangle(cr, x, groundY, w, bottom - groundY);
    setColor(cr, t.ground);
    cairo_fill(cr);

    // a garden fence on the far hill
    if (phase != 11 && phase != 9) {
        const double fy = groundY - (groundY - y) * 0.07;
        for (double fx = x + w * 0.05; fx < x + w * 0.45; fx += w * 0.045) {
            roundedRect(cr, fx, fy - w * 0.05, w * 0.022, w * 0.06, w * 0.008);
            setColor(cr, hex(0xfff8f0, 0.9));
            cairo_fill(cr);
        }
        cairo_rectangle(cr, x + w * 0.05, fy - w * 0.03, w * 0.4, w * 0.01);
        setColor(cr, hex(0xfff8f0, 0.9));
        cairo_fill(cr);
    }

    // flowers on the ground, smaller towards the back
    // as many flowers as the ground is large (44 on a puzzle picture's meadow)
    const double meadow = w * (bottom - groundY) / (600.0 * 255.0);
    // A ground of 600 by 255 counts as 1. The clamp keeps the number between 13 and 176, or
    // between 3 and 40 in phase 9, however small or large the picture is.
    const int flowers = static_cast<int>(std::clamp(meadow, 0.3, 4.0) * (phase == 9 ? 10 : 44));
    for (int i = 0; i < flowers; ++i) {
        const double depth = rng.next();
        const double fy = groundY + depth * (bottom - groundY) * 0.95;
        const double fx = x + rng.range(-0.02, 1.02) * w;
        const double fr = (6 + depth * 16) * w / 600;
        int kind = 1 + static_cast<int>(rng.next() * 6);
        // The overrides follow the random draw instead of replacing it, so the stream advances
        // equally whichever kind is chosen.
        if (phase == 6 && i % 3 == 0) kind = 2;
        if (phase == 8) kind = (i % 2) ? 5 : 4;
        // Phase 9 puts white discs where the flowers would be and skips the leaf and bloom.
        if (phase == 9) {
            cairo_arc(cr, fx, fy, fr * 1.2, 0, 2 * M_PI);
            setColor(cr, hex(0xffffff, 0.85));
            cairo_fill(cr);
            continue;
        }
        leafShape(cr, fx, fy + fr * 0.5, fr * 1.3, rng.range(-160, -120), withAlpha(hex(0x7fc486), 0.9));
        flower(cr, kind, fx, fy, fr, rng.range(0, 360));
    }

    // the weather in front
    switch (phase) {
        case 3:
        case 4:
            for (int i = 0; i < 3; ++i)
                butterfly(cr, x + rng.range(0.1, 0.9) * w, y + rng.range(0.25, 0.6) * (groundY - y),
                          w * rng.range(0.03, 0.045), rng.range(-25, 25));
            break;
        case 5:
            for (int i = 0; i < 4; ++i) {  // letters in the wind
                cairo_save(cr);
                // The envelope is drawn around the origin so that it tilts about its own centre.
                // At w = 600 it measures 60 by 39.
                cairo_translate(cr, x + rng.range(0.05, 0.95) * w, y + rng.range(0.15, 0.6) * (groundY - y));
                cairo_rotate(cr, rng.range(-0.6, 0.6));
                const double s = w * 0.05;
                roundedRect(cr, -s, -s * 0.65, 2 * s, 1.3 * s, s * 0.1);
                setColor(cr, hex(0xfffcf4));
                cairo_fill_preserve(cr);
                setColor(cr, hex(0xd8b8a8));
                cairo_set_line_width(cr, 1.5);
                cairo_stroke(cr);
                // The flap reuses the outline's colour and line width, so it has to be stroked
                // before the heart changes the colour. The heart then covers the flap's tip like a
                // seal.
                cairo_move_to(cr, -s, -s * 0.65);
                cairo_line_to(cr, 0, s * 0.1);
                cairo_line_to(cr, s, -s * 0.65);
                cairo_stroke(cr);
                heartPath(cr, 0, s * 0.05, s * 0.4);
                setColor(cr, hex(0xff8fab));
                cairo_fill(cr);
                cairo_restore(cr);
            }
            break;
        case 7:
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            for (int i = 0; i < 90; ++i) {
                const double rx = x + rng.range(0, w), ry = y + rng.range(0, h);
                // All 90 streaks collect in one path and are stroked once, so crossings of the
                // translucent lines do not turn brighter.
                cairo_move_to(cr, rx, ry);
                cairo_line_to(cr, rx - w * 0.012, ry + w * 0.045);
            }
            setColor(cr, hex(0xeef4ff, 0.6));
            // The floor of 1.5 takes effect below a width of 375, where thinner rain would be hard
            // to see.
            cairo_set_line_width(cr, std::max(1.5, w * 0.004));
            cairo_stroke(cr);
            break;
        case 8:
            for (int i = 0; i < 16; ++i)
                leafShape(cr, x + rng.range(0, w), y + rng.range(0.1, 0.9) * h, w * rng.range(0.025, 0.045),
                          rng.range(0, 360), hex(i % 2 ? 0xf2a25a : 0xe9c25e, 0.95));
            break;
        case 9:
            for (int i = 0; i < 80; ++i) {
                cairo_arc(cr, x + rng.range(0, w), y + rng.range(0, h), rng.range(1.5, 4.5) * w / 600, 0, 2 * M_PI);
                setColor(cr, hex(0xffffff, rng.range(0.6, 1.0)));
                cairo_fill(cr);
            }
            break;
        case 1:
        case 10:
            for (int i = 0; i < 24; ++i) {
                cairo_save(cr);
                cairo_translate(cr, x + rng.range(0, w), y + rng.range(0, h * 0.9));
                // This angle is in radians, and 6.3 is just over a full turn.
                cairo_rotate(cr, rng.range(0, 6.3));
                ellipsePath(cr, 0, 0, w * 0.012, w * 0.007);
                setColor(cr, hex(0xffb8cc, 0.85));
                cairo_fill(cr);
                cairo_restore(cr);
            }
            break;
        case 11:
            for (int i = 0; i < 26; ++i) {  // fireflies around the moon flowers
                const double fx = x + rng.range(0, w), fy = y + rng.range(0.35, 0.95) * h;
                glow(cr, fx, fy, w * 0.02, hex(0xfff3a0, 0.7));
                cairo_arc(cr, fx, fy, w * 0.004, 0, 2 * M_PI);
                setColor(cr, hex(0xfffbe0));
                cairo_fill(cr);
            }
            break;
        default:
            break;
    }
    cairo_restore(cr);
}

// Clouds and flowers here have fixed sizes, not scaled to w as in drawScene. The same seed and
// size repeat the layout.
void drawPastelBackdrop(cairo_t* cr, double w, double h, unsigned seed) {
    Rng rng(seed);
    verticalGradient(cr, 0, 0, w, h, hex(0xffe3ec), hex(0xfff6e8));
    // soft polka dots
    for (double yy = 30; yy < h; yy += 90)
        for (double xx = (static_cast<int>(yy / 90) % 2) * 45 + 20; xx < w; xx += 90) {
            // Odd rows start at 65 instead of 20, half a step across, so the dots are staggered.
            cairo_arc(cr, xx, yy, 9, 0, 2 * M_PI);
            setColor(cr, hex(0xffffff, 0.45));
            cairo_fill(cr);
        }
    for (int i = 0; i < 5; ++i) cloud(cr, rng.range(0, w), rng.range(0, h), rng.range(120, 220), 0.5);
    for (int i = 0; i < 18; ++i) {
        const double fx = rng.range(0, w), fy = rng.range(0, h);
        // The flower is faded as a whole; lowering the alpha of its separate parts would let
        // overlaps show through. Kinds 1 to 6 take turns, three of each.
        cairo_push_group(cr);
        flower(cr, 1 + i % 6, fx, fy, rng.range(14, 28), rng.range(0, 360));
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, 0.35);
    }
}

}  // namespace assetgen
