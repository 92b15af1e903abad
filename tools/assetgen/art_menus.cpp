// Album, shop, digits, tutorial pages and the advert frames.
#include <cmath>
#include <string>

#include "catalog.h"
#include "paint.h"
#include "scene.h"

namespace assetgen {
namespace {

// ---- album ----

void albumBackground(cairo_t* cr, int w, int h) {
    drawPastelBackdrop(cr, w, h, 21);
    // a striped wallpaper with small flowers between the stripes, like the inside of a keepsake box
    for (double x = 0; x < w; x += 64) {
        cairo_rectangle(cr, x, 0, 30, h);
        setColor(cr, hex(0xffffff, 0.22));
        cairo_fill(cr);
    }
    for (double y = 40; y < h; y += 120)
        for (double x = 47 + (static_cast<int>(y / 120) % 2) * 64; x < w; x += 128) {
            cairo_push_group(cr);
            flower(cr, static_cast<int>(x + y) % 2 ? 1 : 6, x, y, 7, y);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, 0.55);
        }
    // bookshelf stripes behind the grid
    for (double y = 160; y < h - 200; y += 430) {
        roundedRect(cr, 0, y + 380, w, 18, 6);
        setColor(cr, hex(0xe8c6b0, 0.6));
        cairo_fill(cr);
    }
}

// A cell 300 x 410: the chapter picture (282 x 352 at 0.47) covers its middle when shown.
void albumCell(cairo_t* cr, int w, int h) {
    roundedRect(cr, 6, 10, w - 12, h - 14, 24);
    setColor(cr, hex(0xb08368, 0.25));
    cairo_fill(cr);
    roundedRect(cr, 4, 4, w - 12, h - 14, 24);
    setColor(cr, hex(0xfffaf2));
    cairo_fill_preserve(cr);
    setColor(cr, hex(0xf4b6c8));
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    // what a closed cell shows: a sealed envelope of petals
    const double cx = w / 2.0 - 4, cy = h / 2.0;
    roundedRect(cr, cx - 141, cy - 176, 282, 352, 10);
    setColor(cr, hex(0xffe6ee));
    cairo_fill(cr);
    for (int i = 0; i < 6; ++i) {
        const double a = i * M_PI / 3;
        cairo_push_group(cr);
        flower(cr, i + 1, cx + std::cos(a) * 80, cy + std::sin(a) * 95, 26, i * 20);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, 0.45);
    }
    cairo_arc(cr, cx, cy, 46, 0, 2 * M_PI);
    setColor(cr, pal::white);
    cairo_fill(cr);
    heartPath(cr, cx, cy + 2, 50);
    setColor(cr, hex(0xffb3c8));
    cairo_fill(cr);
}

void titlePlate(cairo_t* cr, int w, int h) {
    // ribbon with folded ends
    for (int s = -1; s <= 1; s += 2) {
        const double ex = s < 0 ? 0 : w;
        cairo_move_to(cr, ex, 10);
        cairo_line_to(cr, ex - s * 30, 10);
        cairo_line_to(cr, ex - s * 30, h - 4);
        cairo_line_to(cr, ex, h - 4);
        cairo_line_to(cr, ex - s * 12, (h + 6) / 2.0);
        cairo_close_path(cr);
        setColor(cr, hex(0xe98aa6));
        cairo_fill(cr);
    }
    rimmedPlate(cr, 18, 2, w - 36, h - 10, 12, hex(0xff9fb8), 3);
}

void lockedTitle(cairo_t* cr, int w, int h) {
    // a JPEG over the title plate: grey ribbon reading "not yet open"
    setColor(cr, hex(0xfffaf2));
    cairo_paint(cr);
    roundedRect(cr, 4, 4, w - 8, h - 8, 12);
    setColor(cr, hex(0xc9bfc6));
    cairo_fill(cr);
    // padlock
    roundedRect(cr, 28, h / 2.0 - 8, 28, 22, 5);
    setColor(cr, pal::white);
    cairo_fill(cr);
    cairo_arc(cr, 42, h / 2.0 - 8, 9, M_PI, 2 * M_PI);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    text(cr, "尚未开放", w / 2.0 + 14, h / 2.0, outlined(26, hex(0x8a7f88)));
}

// Album footer: the back area covers its left part (30 % of the width plus 50 = 242 units).
void albumFooter(cairo_t* cr, int w, int h) {
    footerWithHomeButton(cr, w, h, 230, 34, 144);
    TextStyle st;
    st.px = 30;
    st.fill = hex(0xe0608a);
    st.outline = pal::white;
    st.outlineWidth = 4;
    text(cr, "故事相册", 440, 54, st);
    flower(cr, 1, 330, 54, 18, 0);
    flower(cr, 6, 550, 54, 16, 0);
}

// ---- shop ----

// Card 560 x 720. The back area is 150 x 80, centred 110 in from the right and 90 up from the bottom.
void shopCard(cairo_t* cr, int w, int h) {
    paperPanel(cr, 6, 40, w - 12, h - 46, 36);
    rimmedPlate(cr, w / 2.0 - 150, 8, 300, 70, 35, hex(0xffc46b), 5);
    text(cr, "爱心商店", w / 2.0, 43, outlined(34, hex(0xc07a20)));
    fillHeart(cr, w / 2.0, 210, 140, hex(0xff7fa3));
    sparkle(cr, w / 2.0 + 90, 150, 18, hex(0xffe27a));
    sparkle(cr, w / 2.0 - 95, 250, 12, hex(0xffe27a));
    TextStyle st;
    st.px = 26;
    st.fill = pal::ink;
    st.wrapWidth = w - 100;
    text(cr, "回复之心能让花田立刻开满花。\n试试下面的推荐，领取回复之心吧！", w / 2.0, 340, st);
    // the painted back button under the back area
    button(cr, w - 110 - 75, h - 90 - 38, 150, 76, "返回",
           ButtonStyle{hex(0xb9a3e8), {}, 30, 7, pal::white, {}, 30});
}

// A little garden, the promoted app's ("花园物语") own picture: a green mound with three flowers in the
// icon well of the given size, centred at (cx, cy). It stands there until the real icon arrives.
void gardenIcon(cairo_t* cr, double cx, double cy, double size) {
    const double left = cx - size / 2, top = cy - size / 2;
    cairo_save(cr);
    roundedRect(cr, left, top, size, size, size * 0.2);
    fillVertical(cr, top, top + size, {{0, hex(0xd8f0ff)}, {1, hex(0xfff4ea)}}, true);
    cairo_clip(cr);
    cairo_move_to(cr, left, top + size * 0.72);
    cairo_curve_to(cr, left + size * 0.3, top + size * 0.5, left + size * 0.7, top + size * 0.5, left + size, top + size * 0.7);
    cairo_line_to(cr, left + size, top + size);
    cairo_line_to(cr, left, top + size);
    cairo_close_path(cr);
    setColor(cr, hex(0xa8dca8));
    cairo_fill(cr);
    flower(cr, 5, cx - size * 0.24, top + size * 0.66, size * 0.14, 10);
    flower(cr, 2, cx + size * 0.02, top + size * 0.56, size * 0.17, 0);
    flower(cr, 4, cx + size * 0.27, top + size * 0.7, size * 0.13, -12);
    cairo_restore(cr);
}

// The reward row 520 x 150: the icon well on the left (the app's icon is loaded over it), the title's
// lane in the middle, and the label's button on the right, under its tap area.
void rewardRow(cairo_t* cr, int w, int h) {
    setColor(cr, hex(0xfffaf2));
    cairo_paint(cr);
    roundedRect(cr, 3, 3, w - 6, h - 6, 22);
    fillVertical(cr, 0, h, {{0, {1.0, 0.96, 0.97}}, {1, {1.0, 0.89, 0.92}}}, true);
    setColor(cr, hex(0xf4b6c8));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    // faint hearts behind the title
    for (int i = 0; i < 6; ++i) {
        heartPath(cr, 150 + i * 28, i % 2 ? 30 : 122, 14);
        setColor(cr, hex(0xffc2d3, 0.45));
        cairo_fill(cr);
    }
    // the icon well with the app's garden waiting in it
    roundedRect(cr, 18, 23, 104, 104, 22);
    setColor(cr, hex(0xe8b0c0, 0.6));
    cairo_fill(cr);
    roundedRect(cr, 20, 20, 100, 100, 20);
    setColor(cr, pal::white);
    cairo_fill_preserve(cr);
    setColor(cr, hex(0xf4b6c8));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    gardenIcon(cr, 70, 70, 96);
    // a "recommended" tag on the well's corner
    rimmedPlate(cr, 8, 8, 58, 24, 12, hex(0xff7fa3), 2);
    text(cr, "推荐", 37, 20, outlined(15, hex(0xc0406a)));
    // dotted divider after the title's lane (130..290), then the label's button: the label (bold 38) is
    // centred 100 in from the row's right end, and an offer such as "回复之心×1" needs some 220 of it
    for (int y = 28; y < h - 24; y += 10) {
        cairo_arc(cr, 294, y, 1.8, 0, 2 * M_PI);
        setColor(cr, hex(0xf0a8bc));
        cairo_fill(cr);
    }
    button(cr, 300, 30, w - 306, 94, "", ButtonStyle{hex(0xff9fb8), {}, 26, 7, pal::white, {}, 28});
    fillHeart(cr, w - 22, 30, 26, hex(0xff5f88));
    sparkle(cr, 306, 34, 9, hex(0xfff2a0));
}

// ---- digits ----

void digit(cairo_t* cr, int w, int h, int d, double px, Rgb fill, Rgb outline) {
    TextStyle st;
    st.px = px;
    st.fill = fill;
    st.outline = outline;
    st.outlineWidth = px * 0.13;
    text(cr, std::to_string(d), w / 2.0, h / 2.0, st);
}

// ---- tutorial ----

// A speech bubble whose tail points down to the footer button it names (tip at tailX, bottom edge).
void bubble(cairo_t* cr, int w, int h, double tailX, const std::string& title, const std::string& body) {
    const double bottom = h - 44;
    cairo_move_to(cr, tailX - 26, bottom - 6);
    cairo_line_to(cr, tailX, h - 4);
    cairo_line_to(cr, tailX + 26, bottom - 6);
    cairo_close_path(cr);
    setColor(cr, hex(0xf27ea0));
    cairo_fill(cr);
    paperPanel(cr, 8, 8, w - 16, bottom - 8, 30);
    roundedRect(cr, 30, 22, w - 60, 56, 28);
    setColor(cr, hex(0xff9fb8));
    cairo_fill(cr);
    text(cr, title, w / 2.0, 50, outlined(30, hex(0xc0406a)));
    TextStyle st;
    st.px = 27;
    st.fill = pal::inkDark;
    st.wrapWidth = w - 70;
    st.lineSpacing = 1.1;
    text(cr, body, w / 2.0, (bottom + 90) / 2.0, st);
}

void tutorialPage(cairo_t* cr, int w, int h, int page) {
    switch (page) {
        case 1:  // home screen: go to the field (button 148-311, page centred at x 220)
            bubble(cr, w, h, 230 - 20, "欢迎来到花园！",
                   "种子饿了，要用花来喂它。\n点下面的「去采花」，\n到花田去看看吧！");
            break;
        case 3:  // field: back home (button 0-213)
            bubble(cr, w, h, 100 - 20, "收集到花了！",
                   "花会慢慢再长出来。\n点下面的「回家」，\n带着花回去喂种子吧！");
            break;
        default:  // 4, home screen: raise (button 0-148)
            bubble(cr, w, h, 74 - 20, "用花喂养种子",
                   "点下面的「用花养育」，\n每点一次用掉一朵花，\n种子就会长大一点！");
            break;
    }
}

// Page 2 lies over the field without a veil: a plain hint above the footer.
void tutorialField(cairo_t* cr, int w, int h) {
    roundedRect(cr, 6, 6, w - 12, h - 12, (h - 12) / 2.0);
    setColor(cr, hex(0xffffff, 0.92));
    cairo_fill_preserve(cr);
    setColor(cr, hex(0xf27ea0));
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    // a finger touching a flower
    flower(cr, 1, 62, h / 2.0, 26, 0);
    cairo_arc(cr, 84, h / 2.0 + 18, 12, 0, 2 * M_PI);
    setColor(cr, hex(0xffe9dc));
    cairo_fill_preserve(cr);
    setColor(cr, hex(0xd9a08c));
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    TextStyle st;
    st.px = 28;
    st.fill = pal::inkDark;
    text(cr, "摸一摸飘动的花，就能收集它！", w / 2.0 + 40, h / 2.0, st);
}

// ---- adverts ----

// Interstitial frame 630 x 680, centred on the screen. Its web view (600 x 500) sits 75 below the
// centre, so it covers y 165..665 of the frame; the well under it is dressed for the moment before
// the page arrives (or when it cannot), and the header above it carries the title.
void adFrame(cairo_t* cr, int w, int h) {
    // outside the rounded card: the dim of the backdrop the frame is shown on
    setColor(cr, hex(0x2c2428));
    cairo_paint(cr);
    const double viewTop = h / 2.0 + 75 - 250, viewLeft = w / 2.0 - 300;
    roundedRect(cr, 2, 2, w - 4, h - 4, 30);
    fillVertical(cr, 0, h, {{0, {1.0, 0.8, 0.86}}, {0.3, {1.0, 0.9, 0.9}}, {1, {1.0, 0.91, 0.84}}}, true);
    setColor(cr, pal::white);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    // polka dots and a scalloped lace along the header
    for (double y = 20; y < viewTop - 10; y += 30)
        for (double x = 24 + (static_cast<int>(y / 30) % 2) * 15; x < w - 20; x += 30) {
            cairo_arc(cr, x, y, 4, 0, 2 * M_PI);
            setColor(cr, hex(0xffffff, 0.5));
            cairo_fill(cr);
        }
    for (double x = 14; x < w - 10; x += 24) {
        cairo_arc(cr, x + 12, viewTop - 14, 12, 0, M_PI);
        setColor(cr, pal::white);
        cairo_fill(cr);
    }
    // the title ribbon with its folded ends
    for (int s = -1; s <= 1; s += 2) {
        const double ex = w / 2.0 + s * 205;
        cairo_move_to(cr, ex, 52);
        cairo_line_to(cr, ex + s * 40, 52);
        cairo_line_to(cr, ex + s * 26, 80);
        cairo_line_to(cr, ex + s * 40, 108);
        cairo_line_to(cr, ex, 108);
        cairo_close_path(cr);
        setColor(cr, hex(0xe9799a));
        cairo_fill(cr);
    }
    rimmedPlate(cr, w / 2.0 - 210, 42, 420, 72, 20, hex(0xff9fb8), 4);
    text(cr, "推荐给你", w / 2.0, 78, outlined(40, hex(0xc0406a)));
    fillHeart(cr, w / 2.0 - 150, 78, 32, hex(0xfff0a0));
    fillHeart(cr, w / 2.0 + 150, 78, 32, hex(0xfff0a0));
    sparkle(cr, w / 2.0 + 190, 40, 12, hex(0xfff6c0));
    sparkle(cr, w / 2.0 - 196, 118, 9, hex(0xffffff));
    // the well under the page: cream, a flower wreath and a line for the wait
    roundedRect(cr, viewLeft - 6, viewTop - 6, 612, 512, 14);
    setColor(cr, pal::white);
    cairo_fill(cr);
    roundedRect(cr, viewLeft, viewTop, 600, 500, 10);
    setColor(cr, hex(0xfffaf2));
    cairo_fill(cr);
    const double cx = w / 2.0, cy = viewTop + 220;
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6;
        leafShape(cr, cx + std::cos(a) * 95, cy + std::sin(a) * 95, 34, a * 180 / M_PI + 100,
                  withAlpha(hex(0x9bd39d), 0.8));
    }
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4 + 0.3;
        cairo_push_group(cr);
        flower(cr, i % 6 + 1, cx + std::cos(a) * 95, cy + std::sin(a) * 95, 24, i * 40);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, 0.85);
    }
    fillHeart(cr, cx, cy, 70, hex(0xffb3c8));
    TextStyle wait;
    wait.px = 26;
    wait.fill = pal::ink;
    text(cr, "精彩推荐马上就来……", cx, viewTop + 400, wait);
}

void closeIcon(cairo_t* cr, int w, int h) {
    cairo_arc(cr, w / 2.0, h / 2.0, w / 2.0 - 2, 0, 2 * M_PI);
    setColor(cr, hex(0x4a3a44, 0.85));
    cairo_fill_preserve(cr);
    setColor(cr, pal::white);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    const double k = w * 0.2;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, w / 2.0 - k, h / 2.0 - k);
    cairo_line_to(cr, w / 2.0 + k, h / 2.0 + k);
    cairo_move_to(cr, w / 2.0 + k, h / 2.0 - k);
    cairo_line_to(cr, w / 2.0 - k, h / 2.0 + k);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
}

}  // namespace

void addAlbumAndShopPictures(Catalog& c) {
    c.push_back({"Images/album/bg.jpg", 640, kTallHeight, albumBackground});
    c.push_back({"Images/album/cell_bg.png", 300, 410, albumCell});
    c.push_back({"Images/album/cell_title.png", 270, 56, titlePlate});
    c.push_back({"Images/album/lock_name.jpg", 240, 52, lockedTitle});
    c.push_back({"Images/footer.png", 640, 108, albumFooter});
    c.push_back({"Images/shop/popup.png", 560, 720, shopCard});
    c.push_back({"Images/shop/reward.jpg", 520, 150, rewardRow});
}

void addServerPictures(Catalog& c) {
    // The default offer's icon ("花园物语"), served at urlBase + "assets/offer_icon.png" and loaded
    // over the reward row's icon well (100 x 100).
    c.push_back({"offer_icon.png", 100, 100, [](cairo_t* cr, int w, int) { gardenIcon(cr, w / 2.0, w / 2.0, w); }});
}

void addDigitPictures(Catalog& c) {
    for (int d = 0; d <= 9; ++d) {
        const std::string n = std::to_string(d) + ".png";
        c.push_back({"Images/badge/" + n, 16, 22,
                     [d](cairo_t* cr, int w, int h) { digit(cr, w, h, d, 20, pal::white, hex(0xb02848)); }});
        c.push_back({"Images/number/" + n, 26, 36,
                     [d](cairo_t* cr, int w, int h) { digit(cr, w, h, d, 34, hex(0xe0608a), pal::white); }});
        c.push_back({"Images/growth/" + n, 24, 34,
                     [d](cairo_t* cr, int w, int h) { digit(cr, w, h, d, 32, hex(0xd0406a), pal::white); }});
    }
}

void addTutorialPictures(Catalog& c) {
    for (int page : {1, 3, 4})
        c.push_back({"Images/tutorial/" + std::to_string(page) + ".png", 400, 300,
                     [page](cairo_t* cr, int w, int h) { tutorialPage(cr, w, h, page); }});
    c.push_back({"Images/tutorial/2.png", 520, 110, tutorialField});
}

void addAdPictures(Catalog& c) {
    c.push_back({"Images/ads/popup.jpg", 630, 680, adFrame});
    c.push_back({"Images/ads/close.png", 64, 64,
                 [](cairo_t* cr, int w, int h) { closeButton(cr, w / 2.0, h / 2.0 - 2, w / 2.0 - 4, hex(0xf27ea0)); }});
    c.push_back({"Plugin/ads/Images/closeIcon.png", 60, 60, closeIcon});
}

}  // namespace assetgen
