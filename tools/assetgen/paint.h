#pragma once
// Drawing helpers shared by every picture: colours, shapes, flowers, hearts, labels and buttons.
#include <cairo.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace assetgen {

struct Rgb {
    double r = 0, g = 0, b = 0, a = 1;
};

Rgb hex(uint32_t rgb, double alpha = 1.0);
Rgb mix(Rgb a, Rgb b, double t);
Rgb withAlpha(Rgb c, double alpha);
void setColor(cairo_t* cr, Rgb c);

// The game's palette: soft pastels with a warm brown for text.
namespace pal {
inline const Rgb ink = {117 / 255.0, 93 / 255.0, 67 / 255.0};  // the labels' brown (117, 93, 67)
inline const Rgb inkDark = {0.33, 0.24, 0.18};
inline const Rgb cream = {1.0, 0.973, 0.925};
inline const Rgb pink = {0.969, 0.714, 0.784};
inline const Rgb rose = {0.925, 0.455, 0.588};
inline const Rgb peach = {1.0, 0.839, 0.722};
inline const Rgb mint = {0.749, 0.910, 0.831};
inline const Rgb leaf = {0.518, 0.769, 0.545};
inline const Rgb lavender = {0.843, 0.776, 0.941};
inline const Rgb sky = {0.804, 0.906, 0.969};
inline const Rgb lemon = {1.0, 0.933, 0.647};
inline const Rgb white = {1, 1, 1};
}  // namespace pal

// A small deterministic generator, so every run draws the same pictures.
struct Rng {
    uint32_t state;
    explicit Rng(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
    uint32_t nextU32();
    double next();  // [0, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * next(); }
};

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void heartPath(cairo_t* cr, double cx, double cy, double width);
void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double rotationDeg);
void ellipsePath(cairo_t* cr, double cx, double cy, double rx, double ry);

void fillHeart(cairo_t* cr, double cx, double cy, double width, Rgb fill, bool shine = true);
void fillStar(cairo_t* cr, double cx, double cy, double outer, Rgb fill);
// Soft round shadow under an object standing on the ground.
void groundShadow(cairo_t* cr, double cx, double cy, double rx, double ry, double alpha);
// Blurred glow of a colour around a point.
void glow(cairo_t* cr, double cx, double cy, double radius, Rgb c);
void sparkle(cairo_t* cr, double cx, double cy, double size, Rgb c);

// The six kinds of flowers of the field, kind 1 to 6, drawn with radius r around the centre.
void flower(cairo_t* cr, int kind, double cx, double cy, double r, double rotationDeg = 0);
void leafShape(cairo_t* cr, double x, double y, double length, double angleDeg, Rgb c);

enum class Align { left, center, right };
struct TextStyle {
    double px = 24;
    bool bold = true;
    Rgb fill = pal::ink;
    Rgb outline = pal::white;
    double outlineWidth = 0;  // 0 draws no outline
    Align align = Align::center;
    double wrapWidth = 0;  // 0 keeps one line
    double lineSpacing = 1.0;
};
// A footer plate whose left part is the lavender "回家" button (its width, the arrow's left x, the
// label's centre x), as the gathering screen and the album share it.
void footerWithHomeButton(cairo_t* cr, int w, int h, double buttonWidth, double arrowX, double labelX);
// White bold text with an outline of the given colour, as every painted label has.
TextStyle outlined(double px, Rgb outline);
// Draws text whose box is centred vertically on y; x is the left, centre or right edge by `align`.
void text(cairo_t* cr, const std::string& s, double x, double y, const TextStyle& st);
// Width of the text in the style (one line).
double textWidth(cairo_t* cr, const std::string& s, const TextStyle& st);

// A rounded pastel button with a darker lip underneath, a shine on top and an optional label.
struct ButtonStyle {
    Rgb face = pal::pink;
    Rgb lip = {};  // derived from the face when left black
    double radius = 24;
    double lipHeight = 6;
    Rgb labelColor = pal::white;
    Rgb labelOutline = {};  // derived (a darker face) when left black
    double labelPx = 30;
};
void button(cairo_t* cr, double x, double y, double w, double h, const std::string& label, const ButtonStyle& st);

// Fills the current path with a vertical gradient through the stops (0 at y0, 1 at y1); `keep` keeps the
// path for an outline that follows.
struct Stop {
    double at;
    Rgb c;
};
void fillVertical(cairo_t* cr, double y0, double y1, std::initializer_list<Stop> stops, bool keep = false);
// The same along any line, from (x0, y0) to (x1, y1).
void fillLinear(cairo_t* cr, double x0, double y0, double x1, double y1, std::initializer_list<Stop> stops,
                bool keep = false);
// A rounded plate of one colour with a white rim, as under every title and label.
void rimmedPlate(cairo_t* cr, double x, double y, double w, double h, double r, Rgb face, double rim);
// Vertical gradient over a rectangle.
void verticalGradient(cairo_t* cr, double x, double y, double w, double h, Rgb top, Rgb bottom);
// A cream paper panel with a dotted border, used under texts.
void paperPanel(cairo_t* cr, double x, double y, double w, double h, double r);
// A chubby songbird in profile, facing right; s is about the body's radius.
void drawBird(cairo_t* cr, double cx, double cy, double s, Rgb body, Rgb wing);
// A round close button with a white cross.
void closeButton(cairo_t* cr, double cx, double cy, double r, Rgb face);

}  // namespace assetgen
