#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UI.h"

namespace engine {

UIRect& Canvas::rect() {
    if (auto* r = gameObject().GetComponent<UIRect>()) return *r;
    auto* r = gameObject().AddComponent<UIRect>();
    r->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    r->SetSizeDelta({kWidth, kHeight});
    return *r;
}

bool Canvas::isRoot() const {
    for (GameObject* p = gameObject().parent(); p; p = p->parent())
        if (p->GetComponent<Canvas>()) return false;
    return true;
}

void Canvas::Awake() {
    rect();
    if (!m_registered) {
        m_registered = true;
        m_serial = UI::Of(gameObject().engine()).Add(this);
    }
    // The renderer draws the UI each frame; it is created here if nothing else did.
    Sync(Renderer::Of(gameObject().engine()).mainCamera());
}

void Canvas::OnDestroy() {
    if (!m_registered) return;
    m_registered = false;
    if (UI* ui = gameObject().engine().FindService<UI>()) ui->Remove(this);
}

namespace {
// Bit for bit, so that the same inputs are known to give the same placement.
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

bool Canvas::Sync(const Camera* camera) {
    if (!isRoot()) return false;
    return Sync(camera, camera ? ScreenMap::Of(*camera) : ScreenMap{});
}

bool Canvas::Sync(const Camera* camera, const ScreenMap& cameraMap) {
    if (!isRoot()) return false;
    const Rect viewport = camera ? camera->viewport() : viewportWithoutCamera;
    const ScreenMap map = camera ? cameraMap : ScreenMap{};
    Transform& t = transform();
    // The placement follows from the viewport, the camera's picture and the branch's own
    // transforms alone. When the last sync wrote nothing and none of these has changed since,
    // this one would write nothing either.
    const bool withCamera = camera != nullptr;
    if (m_settled && withCamera == m_syncedWithCamera && SameBits(viewport, m_syncedViewport) &&
        SameBits(map, m_syncedMap) && t.worldVersion() == m_syncedVersion)
        return true;
    const std::uint64_t before = t.worldVersion();

    m_viewport = viewport;
    m_ppu = std::min(m_viewport.width / kWidth, m_viewport.height / kHeight);
    if (m_ppu <= 0) m_ppu = 1;
    Vec2 centre{m_viewport.x + m_viewport.width / 2, m_viewport.y + m_viewport.height / 2};
    Vec3 worldCentre{0, 0, 0};
    float unit = 1;  // world units per canvas unit
    if (camera) {
        m_map = map;
        worldCentre = m_map.ToWorld(centre);
        unit = m_ppu / m_map.sy;
    } else {
        m_map = {centre.x, centre.y, m_ppu, m_ppu};
    }
    Vec3 ps = t.parent() ? t.parent()->lossyScale() : Vec3::one();
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    t.SetLocalScale({div(unit, ps.x), div(unit, ps.y), div(unit, ps.z)});
    t.SetEulerAngles({0, 0, 0});
    t.SetPosition({worldCentre.x, worldCentre.y, t.position().z});

    m_syncedVersion = t.worldVersion();
    m_settled = m_syncedVersion == before;
    m_syncedWithCamera = withCamera;
    m_syncedViewport = viewport;
    m_syncedMap = map;
    return true;
}

}  // namespace engine
