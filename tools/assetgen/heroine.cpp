#include "heroine.h"

#include <algorithm>
#include <cmath>

#include "figure.h"
#include "figure_util.h"
#include "props.h"
#include "paint.h"

namespace assetgen {

// Lei grows from a baby asleep in a bud (phase 1) to the young woman of phase 11. Every phase has its
// own age (proportions), clothes, what her hands do and how she feels about her chapter.
namespace {

using namespace figure;

void sprout(cairo_t* cr, double x, double groundY, double s) {
    stem(cr, x, groundY, groundY - s * 0.7, s * 0.05, s * 0.07, hex(0x5fa864));
    leafShape(cr, x, groundY - s * 0.35, s * 0.45, -160, hex(0x9bd39d));
    leafShape(cr, x, groundY - s * 0.45, s * 0.4, -25, hex(0x9bd39d));
    flower(cr, 1, x, groundY - s * 0.78, s * 0.24, 15);
    groundShadow(cr, x, groundY, s * 0.3, s * 0.06, 0.2);
}

void babyInBud(cairo_t* cr, double cx, double footY, double height) {
    const double s = height;
    const double lw = s * 0.01;
    auto line = [&](Rgb c, double w) {
        setColor(cr, c);
        cairo_set_line_width(cr, w);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    };
    groundShadow(cr, cx, footY, s * 0.25, s * 0.05, 0.25);
    cairo_move_to(cr, cx, footY);
    cairo_curve_to(cr, cx - s * 0.03, footY - s * 0.15, cx + s * 0.03, footY - s * 0.25, cx, footY - s * 0.33);
    line(hex(0x6fae72), s * 0.045);
    leafShape(cr, cx, footY - s * 0.1, s * 0.32, -150, hex(0x9bd39d));
    leafShape(cr, cx, footY - s * 0.16, s * 0.3, -30, hex(0x9bd39d));
    const double by = footY - s * 0.55;
    glow(cr, cx, by - s * 0.02, s * 0.42, hex(0xfff6d0, 0.55));
    auto petalFill = [&](double y0, double y1, Rgb a, Rgb b) {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
        cairo_pattern_add_color_stop_rgb(g, 0, a.r, a.g, a.b);
        cairo_pattern_add_color_stop_rgb(g, 1, b.r, b.g, b.b);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        line(hex(0xd46d8c), lw);
    };
    for (int sgn = -1; sgn <= 1; sgn += 2) {  // the opened back petals
        cairo_new_path(cr);
        cairo_move_to(cr, cx, by + s * 0.25);
        cairo_curve_to(cr, cx + sgn * s * 0.5, by + s * 0.2, cx + sgn * s * 0.52, by - s * 0.22, cx + sgn * s * 0.3,
                       by - s * 0.4);
        cairo_curve_to(cr, cx + sgn * s * 0.2, by - s * 0.15, cx + sgn * s * 0.05, by - s * 0.1, cx, by - s * 0.05);
        cairo_close_path(cr);
        petalFill(by - s * 0.4, by + s * 0.25, hex(0xffeef3), hex(0xf59ab4));
        cairo_move_to(cr, cx + sgn * s * 0.08, by + s * 0.15);
        cairo_curve_to(cr, cx + sgn * s * 0.3, by + s * 0.05, cx + sgn * s * 0.34, by - s * 0.15, cx + sgn * s * 0.28,
                       by - s * 0.3);
        line(hex(0xffffff, 0.6), lw * 1.2);
    }
    // the baby curled up asleep on her side, a tiny fist by her cheek
    const double R = s * 0.17;
    cairo_save(cr);
    cairo_translate(cr, cx - s * 0.02, by - s * 0.02);
    cairo_rotate(cr, -0.18);
    cairo_scale(cr, R * 2, R * 2);  // head units: the head is one unit tall
    Head head;
    head.age = 0;
    head.mood = Mood::asleep;
    head.hair = HairStyle::babyTuft;
    drawHead(cr, head);
    cairo_restore(cr);
    // swaddle: the front petal as a blanket, with her fist peeping over its edge
    cairo_new_path(cr);
    cairo_move_to(cr, cx - s * 0.34, by + s * 0.04);
    cairo_curve_to(cr, cx - s * 0.1, by + s * 0.14, cx + s * 0.1, by + s * 0.14, cx + s * 0.34, by + s * 0.04);
    cairo_curve_to(cr, cx + s * 0.31, by + s * 0.25, cx + s * 0.15, by + s * 0.31, cx, by + s * 0.31);
    cairo_curve_to(cr, cx - s * 0.15, by + s * 0.31, cx - s * 0.31, by + s * 0.25, cx - s * 0.34, by + s * 0.04);
    cairo_close_path(cr);
    petalFill(by, by + s * 0.31, hex(0xffdbe5), hex(0xf08aa8));
    cairo_save(cr);
    cairo_translate(cr, cx + s * 0.1, by + s * 0.1);
    cairo_scale(cr, R * 2, R * 2);
    drawHand(cr, {0, 0}, -1.9, 0.22, Grip::fist, false);
    cairo_restore(cr);
    drawBee(cr, cx + s * 0.33, by - s * 0.36, s * 0.065, 15);
    sparkle(cr, cx - s * 0.38, by - s * 0.22, s * 0.04, hex(0xffffff));
    sparkle(cr, cx + s * 0.05, by - s * 0.45, s * 0.03, hex(0xfff4b0));
}

// What each phase's figure looks like and does, phases 2 to 11. Hand targets are wrists in head units
// from the point between her feet (y up is negative).
struct Pose {
    Mood mood;
    HairStyle hair;
    double tilt, lookUp, lookDown;
    Outfit outfit;
    P handL, handR;
    Grip gripL, gripR;
    Held held;
    bool boots;
};

const Pose kPoses[] = {
    // 2: first word, "花！": a toddler holding up a daisy with both hands
    {Mood::joy, HairStyle::bob, -0.08, 0, 0,
     {hex(0xffc9d6), hex(0xffffff), Sleeve::puff, 0.55, Extra::none},
     {-0.08, -1.62}, {0.08, -1.62}, Grip::fist, Grip::fist, Held::daisy, false},
    // 3: butterfly friend: 小粉 on her raised fingertip
    {Mood::joy, HairStyle::pigtails, 0.1, 0.6, 0,
     {hex(0xbfe8d4), hex(0xffffff), Sleeve::puff, 0.55, Extra::none},
     {-0.5, -1.75}, {0.62, -3.55}, Grip::fist, Grip::point, Held::butterfly, false},
    // 4: little gardener watering her secret seedling
    {Mood::smile, HairStyle::lowTails, 0.08, 0, 0.5,
     {hex(0xfff0a6), hex(0xffb8c8), Sleeve::puff, 0.5, Extra::apron},
     {0.3, -1.9}, {0.6, -2.05}, Grip::fist, Grip::fist, Held::wateringCan, false},
    // 5: the letters in the wind: she reads "亲爱的小蕾" with wide eyes
    {Mood::wonder, HairStyle::shoulder, 0, 0, 0.7,
     {hex(0xd7c6f0), hex(0xffffff), Sleeve::puff, 0.5, Extra::none},
     {-0.28, -2.65}, {0.28, -2.65}, Grip::pinch, Grip::pinch, Held::letter, false},
    // 6: summer basket: a basket of flowers on her arm, a bunch held out to the old lady
    {Mood::grin, HairStyle::longSunhat, 0, 0, 0,
     {hex(0xffd2b8), hex(0xfff7e0), Sleeve::puff, 0.55, Extra::none},
     {-0.55, -2.75}, {0.85, -2.9}, Grip::fist, Grip::fist, Held::basketAndBunch, false},
    // 7: the storm: sheltering under her umbrella, worried for the old cherry tree
    {Mood::worried, HairStyle::long_, 0, 0.35, 0,
     {hex(0xffe97a), hex(0xffffff), Sleeve::long_, 0.45, Extra::raincoat},
     {0.36, -3.1}, {0.43, -3.6}, Grip::fist, Grip::fist, Held::umbrella, true},
    // 8: fallen leaves: the bee asleep in the little scarf in her cupped hands
    {Mood::shy, HairStyle::long_, -0.1, 0, 0.8,
     {hex(0xf2a8b8), hex(0xfff0e0), Sleeve::long_, 0.55, Extra::scarf},
     {-0.14, -3.3}, {0.14, -3.3}, Grip::cup, Grip::cup, Held::sleepingBee, false},
    // 9: the snow night: carrying the lantern to the stone
    {Mood::thoughtful, HairStyle::longBeret, -0.06, 0, 0.3,
     {hex(0xf4f0ff), hex(0xc9b6ef), Sleeve::long_, 0.55, Extra::coat},
     {-0.08, -4.15}, {0.8, -3.2}, Grip::open, Grip::fist, Held::lantern, true},
    // 10: the spring wreath: she holds out the wreath she wove for you
    {Mood::tender, HairStyle::longWreath, 0.07, 0, 0,
     {hex(0xc4ebd2), hex(0xffd1dc), Sleeve::puff, 0.62, Extra::none},
     {-0.45, -3.95}, {0.45, -3.95}, Grip::fist, Grip::fist, Held::wreath, false},
    // 11: the moon flower opens: thankful, hands folded, she chooses to stay
    {Mood::serene, HairStyle::flowing, 0, 0, 0,
     {hex(0xf7f1ff), hex(0xcbb4f2), Sleeve::flare, 0.95, Extra::gown},
     {-0.05, -4.4}, {0.05, -4.4}, Grip::folded, Grip::folded, Held::none, false},
};

Figure figureOf(int phase) {
    const Pose& p = kPoses[std::clamp(phase, 2, kPhases) - 2];
    Figure f;
    f.age = phase;
    f.head.mood = p.mood;
    f.head.hair = p.hair;
    f.head.tilt = p.tilt;
    f.head.lookUp = p.lookUp;
    f.head.lookDown = p.lookDown;
    f.outfit = p.outfit;
    f.handL = p.handL;
    f.handR = p.handR;
    f.gripL = p.gripL;
    f.gripR = p.gripR;
    f.held = p.held;
    f.boots = p.boots;
    return f;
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
        babyInBud(cr, cx, footY, height);
    } else {
        const Figure f = figureOf(phase);
        if (phase == 4) {  // her seedling grows beside her, where the can pours
            const double u = height / headsTall(f.age);
            sprout(cr, cx + u * 1.55, footY - u * 0.05, u * 1.1);
        }
        if (phase == 11) drawMoonFlower(cr, cx + height * 0.36, footY - height * 0.01, height * 0.34);
        drawFigure(cr, f, cx, footY, height);
        if (phase == 6) drawBee(cr, cx - height * 0.16, footY - height * 0.5, height * 0.03, -10);
    }
    cairo_restore(cr);
}

}  // namespace assetgen
