// The flower field (gathering screen): meadow, the six flowers, its buttons, footer and share banners.
#include <cmath>
#include <string>

#include "catalog.h"
#include "heroine.h"
#include "logo.h"
#include "paint.h"
#include "scene.h"

namespace assetgen {
namespace {

void fieldBackground(cairo_t* cr, int w, int h) {
    verticalGradient(cr, 0, 0, w, 260, hex(0xbfe6fb), hex(0xfff4ea));
    for (int i = 0; i < 3; ++i) cloud(cr, 120 + i * 220, 90 + (i % 2) * 50, 150, 0.8);
    // the lawn inside the walls (x 60..590, y 260..856)
    verticalGradient(cr, 0, 230, w, h - 230, hex(0xc8ecc0), hex(0xa9dca6));
    Rng rng(11);
    for (int i = 0; i < 360; ++i) {  // grass tufts
        const double gx = rng.range(0, w), gy = rng.range(240, h - 10);
        cairo_move_to(cr, gx - 4, gy);
        cairo_line_to(cr, gx, gy - 9);
        cairo_line_to(cr, gx + 4, gy);
        setColor(cr, hex(0x8ccc8e, 0.5));
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
    // a white garden fence along the top wall (y 250) and down both sides; the bottom wall moves with
    // the screen's height, so the lawn simply runs on under the footer
    const double top = 250, left = 48, right = w - 48;
    for (double x = left; x <= right; x += 34) roundedRect(cr, x - 7, top - 26, 14, 34, 5);
    for (double y = top; y <= h + 34; y += 34) {
        roundedRect(cr, left - 7, y - 12, 14, 30, 5);
        roundedRect(cr, right - 7, y - 12, 14, 30, 5);
    }
    setColor(cr, hex(0xfffaf4));
    cairo_fill(cr);
    cairo_rectangle(cr, left, top - 8, right - left, 8);
    setColor(cr, hex(0xf3e6da));
    cairo_fill(cr);
    // flowers planted along the fence
    for (double x = left + 20; x < right; x += 62) flower(cr, 1 + static_cast<int>(x / 3) % 6, x + 25, top + 18, 9, x);
    for (double y = top + 60; y < h; y += 90) {
        flower(cr, 1 + static_cast<int>(y) % 6, left + 16, y, 10, y);
        flower(cr, 1 + static_cast<int>(y / 7) % 6, right - 16, y + 45, 10, y);
    }
}

// Two painted buttons side by side; tap areas lie over the left and right halves.
void twoButtons(cairo_t* cr, int w, int h, const std::string& a, ButtonStyle sa, const std::string& b,
                ButtonStyle sb) {
    const double half = w / 2.0;
    button(cr, 2, 2, half - 6, h - 4, a, sa);
    button(cr, half + 4, 2, half - 6, h - 4, b, sb);
}

void reviewButtons(cairo_t* cr, int w, int h) {
    ButtonStyle games{hex(0xffb98f), {}, 26, 7, pal::white, {}, 32};
    ButtonStyle review{hex(0x8fc6ef), {}, 26, 7, pal::white, {}, 32};
    twoButtons(cr, w, h, "更多游戏", games, "评价游戏", review);
    fillStar(cr, 30, 40, 13, hex(0xfff3a0));
    fillStar(cr, w / 2.0 + 32, 40, 13, hex(0xfff3a0));
}

void capButton(cairo_t* cr, int w, int h) {
    button(cr, 2, 2, w - 4, h - 4, "", ButtonStyle{hex(0xb9a3e8), {}, 26, 8, pal::white, {}, 30});
    flower(cr, 1, 36, 40, 18, 0);
    flower(cr, 2, 62, 30, 13, 20);
    text(cr, "花上限", w / 2.0 + 24, 34, outlined(30, hex(0x6f58b0)));
    text(cr, "提升！", w / 2.0 + 10, 74, outlined(26, hex(0x6f58b0)));
}

void refillButton(cairo_t* cr, int w, int h) {
    button(cr, 2, 2, w - 4, h - 4, "", ButtonStyle{hex(0x8fd6b4), {}, 26, 8, pal::white, {}, 30});
    flower(cr, 4, 36, 40, 18, 0);
    flower(cr, 6, 60, 62, 13, 20);
    text(cr, "花田", w / 2.0 + 24, 34, outlined(30, hex(0x3f9470)));
    text(cr, "立即回复", w / 2.0 + 18, 74, outlined(26, hex(0x3f9470)));
}

void shareButtons(cairo_t* cr, int w, int h) {
    ButtonStyle line{hex(0x6fd08a), {}, 22, 7, pal::white, {}, 24};
    ButtonStyle bird{hex(0x7ec0f0), {}, 22, 7, pal::white, {}, 24};
    twoButtons(cr, w, h, "", line, "", bird);
    const double half = w / 2.0;
    // speech bubble and bird marks, then the labels
    roundedRect(cr, half / 2 - 22, 16, 44, 30, 12);
    setColor(cr, pal::white);
    cairo_fill(cr);
    TextStyle tag;
    tag.px = 13;
    tag.fill = hex(0x3fa860);
    text(cr, "LINE", half / 2, 31, tag);
    text(cr, "LINE分享", half / 2, 66, outlined(20, hex(0x2f8a4a)));
    drawBird(cr, half * 1.5 - 2, 32, 15, pal::white, hex(0xcfe6fa));
    text(cr, "推特分享", half * 1.5, 66, outlined(20, hex(0x3a7fb8)));
}

// Gathering footer: back (0-213), spend a heart (213-427, count at x 355), flowers gathered (count at x 555).
void fieldFooter(cairo_t* cr, int w, int h) {
    footerWithHomeButton(cr, w, h, 200, 30, 126);
    button(cr, 218, 4, 204, h - 8, "", ButtonStyle{hex(0xf7a1bb), {}, 22, 7, pal::white, {}, 26});
    fillHeart(cr, 262, 38, 44, hex(0xff5f88));
    text(cr, "用爱心", 262, 80, outlined(18, hex(0xc0506f)));
    roundedRect(cr, 300, 28, 112, 50, 14);
    setColor(cr, hex(0xffffff, 0.92));
    cairo_fill(cr);
    // the gathered flowers: a basket icon and a window for the count
    roundedRect(cr, 432, 10, 202, h - 16, 20);
    setColor(cr, hex(0xfffaf2));
    cairo_fill_preserve(cr);
    setColor(cr, hex(0xf4b6c8));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    flower(cr, 1, 466, 40, 18, 0);
    TextStyle small;
    small.px = 14;
    small.fill = pal::ink;
    text(cr, "收集的花", 466, 80, small);
    roundedRect(cr, 500, 28, 112, 50, 14);
    setColor(cr, hex(0xffe6ee));
    cairo_fill(cr);
}

void fieldFlower(cairo_t* cr, int w, int h, int kind) {
    glow(cr, w / 2.0, h / 2.0, w / 2.0, hex(0xffffff, 0.7));
    leafShape(cr, w / 2.0, h / 2.0 + 8, w * 0.42, 35, hex(0x9bd39d));
    leafShape(cr, w / 2.0, h / 2.0 + 8, w * 0.42, 145, hex(0x9bd39d));
    flower(cr, kind, w / 2.0, h / 2.0 - 2, w * 0.33, kind * 11);
}

// The picture attached to a share: the chapter's garden with Lei on the right, the title on a soft
// veil that fades out towards her (no edge), and the chapter's name as the story page shows it.
void shareBanner(cairo_t* cr, int w, int h, int phase) {
    drawScene(cr, phase, 0, 0, w, h, h * 0.62);
    // her head stays inside the picture, the umbrella's canopy and the wreath included
    const double height = phase == 7 ? h * 0.6 : h * (0.5 + 0.4 * heroineStature(phase));
    drawHeroine(cr, phase, w * 0.76, h * 0.96, phase == 1 ? h * 0.7 : height);
    cairo_rectangle(cr, 0, 0, w, h);
    fillLinear(cr, 0, 0, w * 0.62, 0,
               {{0, withAlpha(pal::white, 0.6)}, {0.55, withAlpha(pal::white, 0.45)}, {1, withAlpha(pal::white, 0)}});
    glow(cr, w * 0.3, h * 0.45, w * 0.3, hex(0xffffff, 0.55));
    drawLogo(cr, w * 0.3, h * 0.36, 0.5);
    TextStyle st;
    st.px = 30;
    st.fill = hex(0xe0608a);
    st.outline = pal::white;
    st.outlineWidth = 5;
    text(cr, chapterLabel(phase), w * 0.3, h * 0.7, st);
    st.px = 20;
    st.fill = pal::ink;
    st.outlineWidth = 4;
    text(cr, "一起培育花之少女吧！", w * 0.3, h * 0.86, st);
}

}  // namespace

void addFieldPictures(Catalog& c) {
    c.push_back({"Images/charge/bg.jpg", 640, kTallHeight, fieldBackground});
    c.push_back({"Images/charge/review.png", 500, 100, reviewButtons});
    c.push_back({"Images/charge/limit.png", 200, 110, capButton});
    c.push_back({"Images/charge/recover.png", 200, 110, refillButton});
    c.push_back({"Images/share/btn.png", 220, 100, shareButtons});
    c.push_back({"Images/charge/footer.png", 640, 108, fieldFooter});
    for (int kind = 1; kind <= 6; ++kind)
        c.push_back({"Images/charge/obje/" + std::to_string(kind) + ".png", 96, 96,
                     [kind](cairo_t* cr, int w, int h) { fieldFlower(cr, w, h, kind); }});
    for (int phase = 1; phase <= kPhases; ++phase)
        c.push_back({"Images/share/banner/" + std::to_string(phase) + ".jpg", 600, 315,
                     [phase](cairo_t* cr, int w, int h) { shareBanner(cr, w, h, phase); }});
}

}  // namespace assetgen
