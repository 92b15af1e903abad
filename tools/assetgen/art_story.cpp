// The story scene: prologue and chapter backgrounds, the next button and the story popup.
#include <cmath>
#include <string>

#include "catalog.h"
#include "heroine.h"
#include "paint.h"
#include "scene.h"

namespace assetgen {
namespace {

// The paper panel's cream as it shows on a story background (the paper lets a trace of it through).
const Rgb kPaperOnBackground = hex(0xfcf7f1);

// Prologue: the old garden at night and the glowing seed. The page text stands in the middle of the
// screen (left edge 80), which is y 568 on a 640 x 1136 screen and 693 on a 1386 one: the paper spans both.
void prologueBackground(cairo_t* cr, int w, int h) {
    drawScene(cr, 11, 0, 0, w, h, kDesignHeight * 0.8);
    const double seedY = 1010;
    glow(cr, w * 0.5, seedY, 120, hex(0xfff2a8, 0.8));
    ellipsePath(cr, w * 0.5, seedY, 14, 18);
    setColor(cr, hex(0xfff8d8));
    cairo_fill(cr);
    // the paper reaches down under the next button (centre 1036), which is painted on its colour
    paperPanel(cr, 40, 300, w - 80, 810, 30);
}

// Chapter page: the chapter's garden with Lei above the paper, the chapter's name on its top edge. The
// text starts 50 below the screen's middle (618 on a 1136 screen, 743 on a 1386 one) and runs up to 370
// down, so the paper spans 530 to 1130; the next button at the bottom centre lies on it or below it. The
// credits card (this picture of chapter 11) starts its text at the middle, 568, below the name's ribbon.
void chapterBackground(cairo_t* cr, int w, int h, int phase) {
    const double design = kDesignHeight;
    const double ground = design * 0.38;
    drawScene(cr, phase, 0, 0, w, h, ground, phase == 1);
    // she fills the garden above the paper; the storm's umbrella needs room above her head
    const double height = phase == 7 ? 330 : design * (0.2 + 0.24 * heroineStature(phase));
    drawHeroine(cr, phase, w * 0.5, 522, phase == 1 ? 320 : height);
    paperPanel(cr, 40, 530, w - 80, 600, 30);
    TextStyle st = outlined(30, hex(0xe0608a));
    rimmedPlate(cr, w / 2.0 - 90, 504, 180, 52, 26, hex(0xff9fb8), 4);
    text(cr, chapterLabel(phase), w / 2.0, 530, st);
}

void nextButton(cairo_t* cr, int w, int h) {
    // A JPEG has no transparency: the pill is painted on the paper panel's colour, which is what
    // lies under the button on every story page, so it shows as round as the other buttons.
    cairo_rectangle(cr, 0, 0, w, h);
    setColor(cr, kPaperOnBackground);
    cairo_fill(cr);
    button(cr, 4, 3, w - 8, h - 6, "下一页", ButtonStyle{hex(0xf7a1bb), {}, (h - 6) / 2.0, 6, pal::white, hex(0xc0406a), 30});
}

// Story popup: 520 x 560, a title ribbon, the text box from 120 below the top, buttons at the bottom.
void popup(cairo_t* cr, int w, int h) {
    paperPanel(cr, 6, 30, w - 12, h - 40, 34);
    rimmedPlate(cr, w / 2.0 - 140, 6, 280, 64, 32, hex(0xff9fb8), 5);
    text(cr, "小故事", w / 2.0, 38, outlined(32, hex(0xc0406a)));
    flower(cr, 1, w / 2.0 - 160, 40, 22, 0);
    flower(cr, 6, w / 2.0 + 160, 40, 20, 0);
    // faint ruled lines just under the text's lines: the page text starts 120 below the top, in
    // regular 26 (its glyphs end about 38 lower), one line every 43 (the typewriter's line height)
    for (double y = 158; y < h - 110; y += 43) {
        cairo_move_to(cr, 40, y);
        cairo_line_to(cr, w - 40, y);
    }
    setColor(cr, hex(0xf6dbe2));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

void pillButton(cairo_t* cr, int w, int h, const std::string& label, Rgb face, Rgb outline) {
    button(cr, 2, 2, w - 4, h - 4, label, ButtonStyle{face, {}, (h - 4) / 2.0, 6, pal::white, outline, 28});
}

}  // namespace

void addStoryPictures(Catalog& c) {
    c.push_back({"Images/story/bg.jpg", 640, kTallHeight, prologueBackground});
    for (int phase = 1; phase <= kPhases; ++phase)
        c.push_back({"Images/story/bg/" + std::to_string(phase) + ".jpg", 640, kTallHeight,
                     [phase](cairo_t* cr, int w, int h) { chapterBackground(cr, w, h, phase); }});
    c.push_back({"Images/story/next.jpg", 220, 72, nextButton});
    c.push_back({"Images/story/popup.png", 520, 560, popup});
    c.push_back({"Images/story/popup_next.png", 160, 66, [](cairo_t* cr, int w, int h) {
                     pillButton(cr, w, h, "下一页", hex(0xf7a1bb), hex(0xc0406a));
                 }});
    c.push_back({"Images/story/share.png", 160, 66, [](cairo_t* cr, int w, int h) {
                     pillButton(cr, w, h, "分享", hex(0x8fc6ef), hex(0x3a7fb8));
                 }});
    c.push_back({"Images/story/close.png", 64, 64,
                 [](cairo_t* cr, int w, int h) { closeButton(cr, w / 2.0, h / 2.0 - 2, w / 2.0 - 4, hex(0xf27ea0)); }});
}

}  // namespace assetgen
