#pragma once
// The rig Lei is drawn with: an age sets her proportions (heads tall, shoulders, limbs, face), a pose
// puts her hands where the phase needs them (the elbows follow), and the hands grip what she holds.
// Everything is measured in head units: her head is one unit tall.
#include <cairo.h>

#include "paint.h"

namespace assetgen::figure {

struct P {
    double x = 0, y = 0;
};

enum class Mood { asleep, joy, smile, wonder, grin, worried, shy, thoughtful, tender, serene };
enum class HairStyle { babyTuft, bob, pigtails, lowTails, shoulder, longSunhat, long_, longBeret, longWreath, flowing };
enum class Grip { fist, open, point, pinch, cup, folded };
enum class Sleeve { puff, long_, flare };
enum class Extra { none, apron, raincoat, scarf, coat, gown };
enum class Held { none, daisy, butterfly, wateringCan, letter, basketAndBunch, umbrella, sleepingBee, lantern, wreath };

struct Outfit {
    Rgb dress, trim;
    Sleeve sleeve = Sleeve::puff;
    double skirt = 0.55;  // the hem's depth from the waist (0) to the floor (1)
    Extra extra = Extra::none;
};

struct Head {
    int age = 5;  // the phase, 0 for the new-born
    Mood mood = Mood::smile;
    HairStyle hair = HairStyle::long_;
    double tilt = 0;               // radians, positive leans to her left (the picture's right)
    double lookUp = 0, lookDown = 0;  // where the eyes look, 0..1
};

struct Figure {
    int age = 5;
    Head head;
    Outfit outfit;
    P handL, handR;  // wrists, in head units from the point between her feet (y up is negative)
    Grip gripL = Grip::open, gripR = Grip::open;
    Held held = Held::none;
    bool boots = false;
};

inline const Rgb kSkin = hex(0xfff0e6);
inline const Rgb kSkinShade = hex(0xf7d2c4);
inline const Rgb kSkinLine = hex(0xd99a8a);

// How many heads tall she stands at the phase: a toddler of 3, a young woman of 6.5.
double headsTall(int age);

// The hair that falls behind the head and body (same origin as drawHead); drawn before the body.
void drawBackHair(cairo_t* cr, const Head& head);
// The head with its face and hair; origin at the head's centre, one unit tall, y down.
void drawHead(cairo_t* cr, const Head& head);
// A hand at the wrist pointing along `angle` (radians), `size` units long. `mirrored` is her left hand.
void drawHand(cairo_t* cr, P wrist, double angle, double size, Grip grip, bool mirrored);
// The whole figure standing with her feet on (cx, footY), `height` units tall.
void drawFigure(cairo_t* cr, const Figure& f, double cx, double footY, double height);

}  // namespace assetgen::figure
