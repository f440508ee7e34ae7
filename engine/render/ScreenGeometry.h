#pragma once
#include "engine/core/Math.h"
#include "engine/render/Camera.h"

namespace engine {

class Transform;

// The portrait reference, in its own units, that the UI is laid out in; also the frame drawn
// when there is no camera.
inline constexpr float kReferenceWidth = 1080, kReferenceHeight = 1920;

// A linear map from world units to window pixels (origin top-left, y down). The main camera
// and every canvas have one; they agree when a camera is present.
struct ScreenMap {
    float ox = 0, oy = 0, sx = 1, sy = 1;
    Vec2 ToScreen(Vec3 w) const { return {ox + w.x * sx, oy - w.y * sy}; }
    Vec3 ToWorld(Vec2 s) const { return {(s.x - ox) / sx, (oy - s.y) / sy, 0}; }
    static ScreenMap Of(const Camera& camera);
};

// Where a transform's local origin and unit axes land on the window.
struct ScreenFrame {
    Vec2 origin, axisX, axisY;
    static ScreenFrame Of(const Transform& t, const ScreenMap& map);
    Vec2 ToScreen(Vec2 local) const { return origin + axisX * local.x + axisY * local.y; }
    // False when the frame is flat (a zero scale): nothing can be hit in it.
    bool ToLocal(Vec2 screen, Vec2& local) const;
};

// A rectangle as a backend draws it: placed by its pivot, rotated about it, the image inside
// optionally mirrored within the rectangle.
struct ScreenQuad {
    Vec2 position;           // window pixels of the pivot
    Vec2 size;               // pixels, before rotation
    Vec2 pivot{0.5f, 0.5f};  // normalised, from the rectangle's bottom-left corner, y up
    float rotation = 0;      // degrees, counter-clockwise as seen on the window
    bool flipX = false, flipY = false;

    // A point of the rectangle; u, v from 0 to 1 starting at its bottom-left corner.
    Vec2 Corner(float u, float v) const;
    Rect Bounds() const;  // window-aligned box around the four corners
    Vec2 Center() const { return Corner(0.5f, 0.5f); }
};

// The quad of a local rectangle (relative to the local origin) seen through a frame.
ScreenQuad MakeQuad(const ScreenFrame& frame, const Rect& local);
// Mirrors the picture about the pivot, as a negative scale would.
void FlipAboutPivot(ScreenQuad& q, bool flipX, bool flipY);

Rect Intersect(const Rect& a, const Rect& b);

}  // namespace engine
