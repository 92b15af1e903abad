// The home screen: background, footer buttons, label plates, badges, status bar, puzzle and cards.
#include <cmath>
#include <string>

#include "catalog.h"
#include "heroine.h"
#include "paint.h"
#include "scene.h"

namespace assetgen {
namespace {

// Paints the pictures of the home screen with cairo and enters them in the catalog.
// addHomePictures pairs each output path and size with a painter, which receives a cairo context
// and that same width and height. Many coordinates inside the painters are fixed numbers laid out
// for the registered size, so a size and its painter have to change together. Within a painter,
// later shapes cover earlier ones, and cairo_fill_preserve keeps a path alive so the following
// stroke can outline it. The gauge is split over several small pictures that must agree in height
// and gradient to join.
const ButtonStyle kPink{hex(0xf7a1bb), {}, 22, 7, pal::white, {}, 26};
const ButtonStyle kMint{hex(0x8fd6b4), {}, 22, 7, pal::white, {}, 26};
const ButtonStyle kLavender{hex(0xb9a3e8), {}, 22, 7, pal::white, {}, 26};
const ButtonStyle kPeach{hex(0xffb98f), {}, 22, 7, pal::white, {}, 26};
const ButtonStyle kSky{hex(0x8fc6ef), {}, 22, 7, pal::white, {}, 26};

// Layers a darker disc 4 units lower, a disc shaded from light at the top to the plain face
// colour, and a white rim. The rim straddles the radius, so r = 40 at cy = 50 reaches from y 8
// down to 94, the lower disc included.
void roundIcon(cairo_t* cr, double cx, double cy, double r, Rgb face) {
    cairo_arc(cr, cx, cy + 4, r, 0, 2 * M_PI);
    setColor(cr, mix(face, hex(0x6a3a40), 0.3));
    cairo_fill(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, cy - r, 0, cy + r);
    const Rgb top = mix(face, pal::white, 0.4);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, face.r, face.g, face.b);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    // cairo_set_source took its own reference, so this releases only ours and the context can
    // still hold the pattern.
    cairo_pattern_destroy(g);
    setColor(cr, pal::white);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
}

// s is half the body's width: 21 gives a body 42 wide. The body runs from cy - 0.55s to cy +
// 0.75s, so its middle, where the lens goes, is cy + 0.1s.
void camera(cairo_t* cr, double cx, double cy, double s) {
    roundedRect(cr, cx - s, cy - s * 0.55, 2 * s, 1.3 * s, s * 0.25);
    setColor(cr, pal::white);
    cairo_fill(cr);
    // The hump ends 0.15s below the body's top edge, so no gap shows between them. It needs no
    // setColor because cairo_fill drops the path but keeps the source colour.
    roundedRect(cr, cx - s * 0.45, cy - s * 0.8, s * 0.9, s * 0.4, s * 0.12);
    cairo_fill(cr);
    cairo_arc(cr, cx, cy + s * 0.1, s * 0.45, 0, 2 * M_PI);
    setColor(cr, hex(0x8fc6ef));
    cairo_fill(cr);
    cairo_arc(cr, cx, cy + s * 0.1, s * 0.25, 0, 2 * M_PI);
    setColor(cr, hex(0x4f7fb0));
    cairo_fill(cr);
    cairo_arc(cr, cx - s * 0.08, cy, s * 0.08, 0, 2 * M_PI);
    setColor(cr, pal::white);
    cairo_fill(cr);
}

void homeBackground(cairo_t* cr, int w, int h) {
    drawPastelBackdrop(cr, w, h, 3);
    // wooden picture frame around the puzzle (cells span 20..620 x 160..910)
    roundedRect(cr, 6, 146, w - 12, 778, 26);
    // This translucent plate sits 2 units lower than the frame painted next and shows along the
    // bottom as a soft shadow.
    setColor(cr, hex(0xb08368, 0.25));
    cairo_fill(cr);
    roundedRect(cr, 8, 144, w - 16, 776, 24);
    setColor(cr, hex(0xf3d3b5));
    cairo_fill_preserve(cr);
    setColor(cr, hex(0xc99a7a));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    roundedRect(cr, 16, 156, w - 32, 758, 12);
    setColor(cr, hex(0xfff8ef));
    cairo_fill(cr);
    // i % 2 picks the side and i < 2 the top pair: at width 640, i = 1 lands at (618, 150) and i =
    // 2 at (22, 914).
    for (int i = 0; i < 4; ++i) {  // flowers on the frame's corners
        const double fx = i % 2 ? w - 22 : 22, fy = i < 2 ? 150 : 914;
        flower(cr, i + 1, fx, fy, 20, i * 40);
    }
    // the three round buttons at the top right: double growth, share, photo
    roundIcon(cr, w - 255, 50, 40, hex(0xffa6c0));
    fillHeart(cr, w - 262, 46, 42, hex(0xff6f95));
    TextStyle x2 = outlined(24, hex(0xd0406a));
    text(cr, "×2", w - 238, 64, x2);
    roundIcon(cr, w - 150, 50, 40, hex(0x8fc6ef));
    drawBird(cr, w - 150, 54, 19, pal::white, hex(0xcfe6fa));
    roundIcon(cr, w - 50, 50, 40, hex(0xb9a3e8));
    camera(cr, w - 50, 52, 21);
    // under the frame a strip of meadow runs down to the picture's end: the footer and the banner lie
    // on it wherever the screen's height puts them
    const double meadowTop = 934;
    cairo_move_to(cr, 0, meadowTop + 14);
    // The edge swings between y 932 and 948, clear of the frame's shadow, which ends at 924. At
    // width 640 the last 16-unit step falls exactly on the right edge, so the side drops straight
    // to the corner.
    for (double x = 0; x <= w; x += 16) cairo_line_to(cr, x, meadowTop + 8 * std::sin(x / 55.0) + 6);
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    fillVertical(cr, meadowTop, h, {{0, {0.83, 0.94, 0.82}}, {1, {0.72, 0.89, 0.72}}});
    Rng rng(29);
    // Plants start at y 958, below the wave's lowest dip, so none is rooted above the meadow's
    // edge. All share one generator, so an added or removed rng call shifts the plants after it.
    for (int i = 0; i < 70; ++i) {
        const double fx = rng.range(0, w), fy = rng.range(meadowTop + 24, h - 8);
        leafShape(cr, fx, fy + 6, 14, rng.range(-160, -120), withAlpha(hex(0x7fc486), 0.9));
        flower(cr, 1 + i % 6, fx, fy, rng.range(8, 14), rng.range(0, 360));
    }
}

// The home footer: four painted buttons under the tap areas 0-148, 148-311, 310-470 and 470-640.
void homeFooter(cairo_t* cr, int w, int h) {
    // The panel starts at y 8 while the buttons start at y 4, so they stand slightly proud of it.
    // Each button is kept inside its own tap area; the gather button, for example, covers x 154 to
    // 306 of 148 to 311.
    roundedRect(cr, 0, 8, w, h - 8, 18);
    setColor(cr, hex(0xfff3f6, 0.95));
    cairo_fill_preserve(cr);
    setColor(cr, hex(0xf4b6c8));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // raise: a window for the flower count in the middle, the label above it
    button(cr, 6, 4, 136, h - 8, "", kPink);
    TextStyle st = outlined(20, hex(0xc0506f));
    text(cr, "用花养育", 74, 20, st);
    // The window spans x 18 to 130, which centres it on x 74 like the label and the heart. The
    // flower overlaps its left edge and therefore has to be painted after it.
    roundedRect(cr, 18, 36, 112, 40, 14);
    setColor(cr, hex(0xffffff, 0.92));
    cairo_fill(cr);
    flower(cr, 1, 24, 56, 12, 0);
    fillHeart(cr, 74, 88, 18, hex(0xffffff));
    // gather
    button(cr, 154, 4, 152, h - 8, "", kMint);
    flower(cr, 2, 196, 40, 20, 0);
    flower(cr, 4, 230, 34, 18, 0);
    flower(cr, 6, 262, 42, 17, 0);
    text(cr, "去采花", 230, 76, outlined(28, hex(0x3f9470)));
    // album
    button(cr, 314, 4, 152, h - 8, "", kLavender);
    roundedRect(cr, 364, 18, 52, 40, 6);
    setColor(cr, hex(0xfff8ef));
    cairo_fill(cr);
    fillHeart(cr, 390, 38, 22, hex(0xff8fab));
    text(cr, "故事相册", 390, 76, outlined(26, hex(0x6f58b0)));
    // app wall
    button(cr, 474, 4, 160, h - 8, "", kPeach);
    fillStar(cr, 530, 38, 18, hex(0xfff3a0));
    fillStar(cr, 580, 34, 14, hex(0xffffff));
    text(cr, "更多游戏", 554, 76, outlined(26, hex(0xc86f3a)));
}

// The pointer's base reaches y 9 and the plate begins at y 8, so the plate painted afterwards
// hides the seam. At 100 x 64 the outline ends at y 63.5, just inside the picture.
void commentPlate(cairo_t* cr, int w, int h) {
    cairo_move_to(cr, w / 2.0 - 9, 9);
    cairo_line_to(cr, w / 2.0, 0);
    cairo_line_to(cr, w / 2.0 + 9, 9);
    cairo_close_path(cr);
    setColor(cr, hex(0xf4b6c8));
    cairo_fill(cr);
    roundedRect(cr, 2, 8, w - 4, h - 10, 12);
    setColor(cr, hex(0xfffaf2));
    cairo_fill_preserve(cr);
    setColor(cr, hex(0xf4b6c8));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}

// Two discs with radii 3 apart leave a white ring around the red. Both radii come from the width
// alone, so the picture has to be square.
void shareBadge(cairo_t* cr, int w, int h) {
    cairo_arc(cr, w / 2.0, h / 2.0, w / 2.0 - 1, 0, 2 * M_PI);
    setColor(cr, pal::white);
    cairo_fill(cr);
    cairo_arc(cr, w / 2.0, h / 2.0, w / 2.0 - 4, 0, 2 * M_PI);
    setColor(cr, hex(0xe84a6a));
    cairo_fill(cr);
}

// Half the button's height, (54 - 4) / 2 = 25, goes into the style so that it follows the
// picture's height. The label is drawn separately, 14 right of centre, to leave room for the
// heart.
void feverBadge(cairo_t* cr, int w, int h) {
    button(cr, 2, 2, w - 4, h - 4, "", ButtonStyle{hex(0xff7fa3), {}, (h - 4) / 2.0, 5, pal::white, {}, 24});
    fillHeart(cr, 24, h / 2.0 - 3, 26, hex(0xfff0a0));
    text(cr, "双倍中", w / 2.0 + 14, h / 2.0 - 3, outlined(22, hex(0xc0305a)));
}

// The shop: a round plate with a striped awning and a heart, its label on a ribbon that stays inside
// the picture (the corners stay clear: it is drawn over the home screen).
void shopButton(cairo_t* cr, int w, int h) {
    roundIcon(cr, w / 2.0, h / 2.0 - 6, w / 2.0 - 8, hex(0xffc46b));
    // A cairo clip can only shrink, so it is bracketed by save and restore; left in place, it
    // would cut off the ribbon, which reaches beyond the disc.
    cairo_save(cr);
    cairo_arc(cr, w / 2.0, h / 2.0 - 6, w / 2.0 - 10, 0, 2 * M_PI);
    cairo_clip(cr);
    for (int i = 0; i < 5; ++i) {
        cairo_new_path(cr);
        cairo_rectangle(cr, 20 + i * 12, 20, 12, 12);
        // The arc connects to the rectangle's starting corner, and the extra wedge lies inside the
        // stripe, wound the same way. The default winding rule thus fills one scalloped stripe, x
        // 20 to 32 and y 20 to 38 for i = 0.
        cairo_arc(cr, 26 + i * 12, 32, 6, 0, M_PI);
        setColor(cr, i % 2 ? pal::white : hex(0xff8fab));
        cairo_fill(cr);
    }
    cairo_restore(cr);
    fillHeart(cr, w / 2.0, 52, 26, hex(0xff6f95));
    roundedRect(cr, 10, 69, w - 20, 26, 13);
    setColor(cr, hex(0xc07a20));
    cairo_fill(cr);
    rimmedPlate(cr, 10, 66, w - 20, 26, 13, hex(0xff8fab), 2.5);
    text(cr, "商店", w / 2.0, 79, outlined(19, hex(0xc0406a)));
}

void statusPlate(cairo_t* cr, int w, int h) {
    roundedRect(cr, 8, 8, w - 16, h - 14, 26);
    setColor(cr, hex(0xc9a08a, 0.3));
    cairo_fill(cr);
    roundedRect(cr, 6, 4, w - 16, h - 14, 26);
    setColor(cr, hex(0xfffaf2));
    cairo_fill_preserve(cr);
    setColor(cr, hex(0xf4b6c8));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    // ribbon behind the chapter name (centred at 100, 40)
    roundedRect(cr, 46, 22, 108, 36, 18);
    setColor(cr, hex(0xffe3ea));
    cairo_fill(cr);
    flower(cr, 1, 30, 40, 13, 0);
    flower(cr, 6, 172, 40, 11, 20);
    // the gauge's track: the caps start at x 55, the bar runs 200 units, from y 62 to 79
    roundedRect(cr, 50, 58, 226, 25, 12.5);
    // The track leaves 4 units above and below the 17-unit bar. Sideways, 8 + 200 + 8 for the caps
    // and middle runs from x 55 to 271, leaving 5 at each end.
    setColor(cr, hex(0xf1dfe4));
    cairo_fill_preserve(cr);
    setColor(cr, hex(0xe3b8c4));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    fillHeart(cr, 262, 32, 26, hex(0xff8fab));
}

// The gauge's pink, lighter along the top; the caps and the stretched middle share it so they join.
void fillGaugePink(cairo_t* cr, int h) {
    // Fills the path the caller has just built. The stops depend only on h, so the pieces match at
    // the joints only while they are registered with the same height, now 17.
    fillVertical(cr, 0, h, {{0, {1.0, 0.72, 0.8}}, {0.3, {1.0, 0.85, 0.9}}, {1, {0.93, 0.42, 0.58}}});
}

// A half disc that rounds off one end of the gauge: the left cap bulges left, the right one right.
void gaugeCap(cairo_t* cr, int w, int h, bool left) {
    cairo_new_path(cr);
    if (left) {
        // With y pointing down, angles grow clockwise on screen, so this goes from the bottom
        // through the left to the top. The radius is 8.5 in a picture 8 wide, so the outermost
        // half unit is cut off.
        cairo_arc(cr, w, h / 2.0, h / 2.0, M_PI / 2, 1.5 * M_PI);
    } else {
        cairo_arc(cr, 0, h / 2.0, h / 2.0, -M_PI / 2, M_PI / 2);
    }
    cairo_close_path(cr);
    fillGaugePink(cr, h);
}

// The colour varies only from top to bottom, so a picture one unit wide can be stretched sideways
// without a visible change.
void gaugeMiddle(cairo_t* cr, int w, int h) {
    cairo_rectangle(cr, 0, 0, w, h);
    fillGaugePink(cr, h);
}

void gaugeMarker(cairo_t* cr, int w, int h) {
    // an upward pointer with a heart: where the next step's threshold lies
    cairo_move_to(cr, w / 2.0, 0);
    cairo_line_to(cr, w / 2.0 + 6, 8);
    cairo_line_to(cr, w / 2.0 - 6, 8);
    cairo_close_path(cr);
    setColor(cr, hex(0xe84a6a));
    cairo_fill(cr);
    fillHeart(cr, w / 2.0, h - 8.5, w - 4, hex(0xff6f95), false);
}

void puzzlePicture(cairo_t* cr, int w, int h, int phase) {
    const double ground = h * 0.66;
    // The scene's ground line is at 495 for a height of 750, and the heroine is placed at 697.5,
    // well in front of it. Her height is 615 times her stature for the phase.
    drawScene(cr, phase, 0, 0, w, h, ground);
    const double stature = heroineStature(phase);
    drawHeroine(cr, phase, w * 0.5, h * 0.93, h * 0.82 * stature);
    // A stroke 6 wide centred 3 units in covers exactly the outer 6 units along the sides, with
    // nothing lost past the edge.
    roundedRect(cr, 3, 3, w - 6, h - 6, 8);
    setColor(cr, hex(0xffffff, 0.85));
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
}

// A value of 1 gives the pink card with white hearts and flower 1; anything else gives the cream
// card with pink hearts and flower 5. The outline is rebuilt for the fill, the clip and the rim
// because each of them consumes the path.
void card(cairo_t* cr, int w, int h, int which) {
    const Rgb face = which == 1 ? hex(0xffc2d3) : hex(0xfff0dc);
    const Rgb pattern = which == 1 ? hex(0xffffff, 0.35) : hex(0xffc2d3, 0.45);
    roundedRect(cr, 3, 3, w - 6, h - 6, 18);
    setColor(cr, face);
    cairo_fill(cr);
    cairo_save(cr);
    roundedRect(cr, 3, 3, w - 6, h - 6, 18);
    cairo_clip(cr);
    // Odd rows are shifted by 20, so the row at y 40 starts at x 20. Both loops run past the far
    // edges so that hearts cut by the border still appear, and the clip trims them.
    for (int yy = 0; yy < h + 40; yy += 40)
        for (int xx = ((yy / 40) % 2) * 20; xx < w + 40; xx += 40) {
            heartPath(cr, xx, yy, 14);
            setColor(cr, pattern);
            cairo_fill(cr);
        }
    // The clip must go before the rim is stroked, or the outer half of that stroke would be lost.
    cairo_restore(cr);
    roundedRect(cr, 3, 3, w - 6, h - 6, 18);
    setColor(cr, pal::white);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    roundedRect(cr, 14, 14, w - 28, h - 28, 12);
    const double dash[] = {3, 8};
    cairo_set_dash(cr, dash, 2, 0);
    setColor(cr, hex(0xffffff, 0.9));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // The dash pattern outlasts the stroke, so it is cleared here; otherwise later strokes on this
    // context would be dashed too.
    cairo_set_dash(cr, nullptr, 0, 0);
    // a sealed flower in the middle
    cairo_arc(cr, w / 2.0, h / 2.0, 48, 0, 2 * M_PI);
    setColor(cr, hex(0xffffff, 0.85));
    cairo_fill(cr);
    flower(cr, which == 1 ? 1 : 5, w / 2.0, h / 2.0, 34, 0);
}

void rosePetal(cairo_t* cr, int w, int h) {
    cairo_save(cr);
    // With the origin at the centre, the petal is two mirrored curves from the tip at 0.42h to the
    // notch at -0.25h, and the radial gradient can be centred on 0, 0. The restore at the end
    // undoes the move and the tilt of 0.5 radians.
    cairo_translate(cr, w / 2.0, h / 2.0);
    cairo_rotate(cr, 0.5);
    cairo_new_path(cr);
    cairo_move_to(cr, 0, h * 0.42);
    cairo_curve_to(cr, -w * 0.55, h * 0.1, -w * 0.35, -h * 0.45, 0, -h * 0.25);
    cairo_curve_to(cr, w * 0.35, -h * 0.45, w * 0.55, h * 0.1, 0, h * 0.42);
    cairo_close_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 1, 0, 0, w * 0.5);
    cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.82, 0.88);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.95, 0.42, 0.6);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    setColor(cr, hex(0xd04a70, 0.7));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void starParticle(cairo_t* cr, int w, int h) {
    // white so that the emitter's colours tint it
    glow(cr, w / 2.0, h / 2.0, w / 2.0, hex(0xffffff, 0.6));
    starPath(cr, w / 2.0, h / 2.0 + 1, w * 0.42, w * 0.19, 5, 0);
    setColor(cr, pal::white);
    cairo_fill(cr);
}

}  // namespace

void addHomePictures(Catalog& c) {
    c.push_back({"Images/play/bg.png", 640, kTallHeight, homeBackground});
    c.push_back({"Images/play/footer.png", 640, 108, homeFooter});
    // tall enough for the two-line fever labels, which are centred 6 below the plate's centre
    c.push_back({"Images/play/comment.png", 100, 64, commentPlate});
    c.push_back({"Images/play/share.png", 34, 34, shareBadge});
    c.push_back({"Images/play/fever.png", 130, 54, feverBadge});
    c.push_back({"Images/shop/shop.png", 100, 100, shopButton});
    c.push_back({"Images/status/status.png", 300, 110, statusPlate});
    // gaugeCap takes a side as well, so a lambda supplies it to fit the painter's signature.
    c.push_back({"Images/status/left.png", 8, 17, [](cairo_t* cr, int w, int h) { gaugeCap(cr, w, h, true); }});
    c.push_back({"Images/status/metor.png", 1, 17, gaugeMiddle});
    c.push_back({"Images/status/right.png", 8, 17, [](cairo_t* cr, int w, int h) { gaugeCap(cr, w, h, false); }});
    c.push_back({"Images/status/icon.png", 20, 26, gaugeMarker});
    // The lambda captures phase by value, since the painter stored in the catalog can outlive the
    // loop variable; a reference would dangle.
    for (int phase = 1; phase <= kPhases; ++phase)
        c.push_back({"Images/play/puzzle/" + std::to_string(phase) + ".png", 600, 750,
                     [phase](cairo_t* cr, int w, int h) { puzzlePicture(cr, w, h, phase); }});
    for (int which = 0; which <= 1; ++which)
        c.push_back({"Images/play/card/" + std::to_string(which) + ".png", 200, 250,
                     [which](cairo_t* cr, int w, int h) { card(cr, w, h, which); }});
    c.push_back({"Images/emitter/rose1.png", 44, 44, rosePetal});
    c.push_back({"Images/emitter/star.png", 48, 48, starParticle});
}

}  // namespace assetgen
