#pragma once
#include "scenes/art/Canvas.h"

namespace Velmora::Tsubaro::art {

// A fighter's pose, drawn facing +x in pixels with y up from the ground. Limbs are solved from
// where the hands and feet should be, so poses are authored as a few points.
struct Pose {
    Vec2 hip{0, 60};
    float lean = 0;  // torso from vertical, degrees, positive leans forward
    float tilt = 0;  // head against the torso
    Vec2 footBack{-14, 0}, footFront{14, 0};
    Vec2 handBack{-6, 70}, handFront{16, 70};
    float blade = 120;       // katana: 0 points down, 90 forward, 180 up
    float spin = 0;          // the whole body about the hip, positive tips it backwards
    bool grounded = true;    // drop the figure until its lowest point rests on the ground
    bool twoHanded = false;  // the back hand holds the katana's grip below the front hand
    float wind = 0;          // flutter phase of cloth, 0..1
    int effect = 0;          // 1 punch blur, 2 kick arc, 3 sweep dust
};

struct SamuraiPalette {
    Color armor, armorDark, trim, cloth;
};
SamuraiPalette SamuraiColors(int variant);  // 0 red, 1 green, 2 blue

// Both draw around the canvas frame's origin (the point between the feet on the ground).
void DrawNinja(Canvas& c, const Pose& p);
void DrawSamurai(Canvas& c, const Pose& p, const SamuraiPalette& colors);
// Heads alone, centred on the frame's origin, for the interface portraits.
void DrawNinjaHead(Canvas& c, float wind);
void DrawSamuraiHead(Canvas& c, const SamuraiPalette& colors);

inline const Color kInk{0.07f, 0.06f, 0.09f, 1};  // every outline

}  // namespace Velmora::Tsubaro::art
