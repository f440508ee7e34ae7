#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// An axis-aligned rectangle: x, y of its lower-left (world) or top-left (screen) corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(Vec2 p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    bool Overlaps(const Rect& o) const {
        return x <= o.x + o.width && o.x <= x + width && y <= o.y + o.height && o.y <= y + height;
    }
};

// Orthographic camera looking down the z axis from its object's position.
// Screen coordinates are window pixels with the origin at the top-left, y growing downwards;
// the viewport is the letterboxed area of the window that the camera fills.
class Camera : public Component {
public:
    float orthographicSize = 5;  // half the visible height in world units
    Color backgroundColor{0.1f, 0.1f, 0.12f, 1};
    bool isMain = true;

    static Camera* main();  // the first enabled camera marked main

    void OnEnable() override;
    void OnDisable() override;

    void SetScreen(float width, float height, Rect viewport);
    // A portrait viewport of the given aspect (width / height), letterboxed in the window.
    void FitScreen(float width, float height, float aspect);
    const Rect& viewport() const { return m_viewport; }
    float screenWidth() const { return m_screenW; }
    float screenHeight() const { return m_screenH; }
    float aspect() const {
        return m_viewport.height > 0 ? m_viewport.width / m_viewport.height : 1;
    }

    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    bool InViewport(Vec2 screen) const { return m_viewport.Contains(screen); }
    // What the camera sees, in world units.
    Rect WorldViewRect() const;

private:
    float m_screenW = 1080.0f / 2, m_screenH = 1920.0f / 2;
    Rect m_viewport{0, 0, 1080.0f / 2, 1920.0f / 2};
};

}  // namespace engine
