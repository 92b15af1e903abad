// The launch pictures the start screen shows while the player is signed in.
#include <algorithm>

#include "catalog.h"
#include "heroine.h"
#include "logo.h"
#include "paint.h"
#include "scene.h"

namespace assetgen {
namespace {

void launch(cairo_t* cr, int w, int h) {
    // laid out on the screen it was made for; a taller picture only continues the meadow below
    const double dh = std::min(h, kDesignHeight);
    const double ground = dh * 0.74;
    drawScene(cr, 10, 0, 0, w, h, ground);
    // a light veil so the title reads well over the sky
    verticalGradient(cr, 0, 0, w, dh * 0.45, hex(0xffffff, 0.55), hex(0xffffff, 0.0));
    drawHeroine(cr, 11, w * 0.5, ground + dh * 0.1, dh * 0.5);
    drawLogo(cr, w * 0.5, dh * 0.16, 0.95);
    TextStyle st;
    st.px = 24;
    st.bold = false;
    st.fill = pal::ink;
    st.outline = pal::white;
    st.outlineWidth = 3;
    text(cr, "© 月影花环 制作委员会", w * 0.5, dh - 36, st);
}

}  // namespace

void addLaunchPictures(Catalog& c) {
    // The start view names these two without the images folder: they sit at the resource root.
    c.push_back({"Default@2x.png", 640, 960, launch});
    c.push_back({"Default-568h@2x.png", 640, kTallHeight, launch});
}

}  // namespace assetgen
