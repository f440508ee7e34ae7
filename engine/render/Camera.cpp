/*
 * Registers the camera with the Renderer while it is enabled, fits its viewport into the window,
 * and converts between window pixels and world units. Both conversions pass through fractions of
 * the viewport and flip y, since screen y grows downwards and world y upwards.
 */
#include "engine/render/Camera.h"

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace engine {

Camera* Camera::main() {
    if (!Engine::HasCurrent()) return nullptr;
    return Renderer::Of(Engine::Current()).mainCamera();
}

void Camera::OnEnable() {
    Renderer::Of(gameObject().engine()).AddCamera(this);
}
void Camera::OnDisable() {
    Renderer::Of(gameObject().engine()).RemoveCamera(this);
}

void Camera::SetScreen(float w, float h, Rect viewport) {
    m_screenW = w;
    m_screenH = h;
    m_viewport = viewport;
}

void Camera::FitScreen(float w, float h, float aspectWanted) {
    Rect vp{0, 0, w, h};
    // A window too wide gets bars left and right, otherwise top and bottom. For 1920x1080 at 9:16,
    // the width is 1080 * 0.5625 = 607.5 and x is 656.25.
    if (w / h > aspectWanted) {
        vp.width = h * aspectWanted;
        vp.x = (w - vp.width) / 2;
    } else {
        vp.height = w / aspectWanted;
        vp.y = (h - vp.height) / 2;
    }
    SetScreen(w, h, vp);
}

Rect Camera::WorldViewRect() const {
    Vec3 c = const_cast<Camera*>(this)->transform().position();
    float halfH = orthographicSize, halfW = orthographicSize * aspect();
    return {c.x - halfW, c.y - halfH, 2 * halfW, 2 * halfH};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
    Rect view = WorldViewRect();
    float u = (s.x - m_viewport.x) / m_viewport.width;
    float v = (s.y - m_viewport.y) / m_viewport.height;
    // The viewport's top edge has v = 0 and maps to the top of the view; z passes through
    // unchanged.
    return {view.x + u * view.width, view.y + (1 - v) * view.height, s.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 w) const {
    Rect view = WorldViewRect();
    float u = (w.x - view.x) / view.width;
    float v = 1 - (w.y - view.y) / view.height;
    return {m_viewport.x + u * m_viewport.width, m_viewport.y + v * m_viewport.height, w.z};
}

}  // namespace engine
