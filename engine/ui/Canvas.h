#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/render/ScreenGeometry.h"
#include "engine/ui/UIRect.h"

namespace engine {

class Camera;

// The root of a UI tree: a portrait box of 1080 x 1920 canvas units, fitted (centred, aspect
// kept) into the main camera's viewport, or into viewportWithoutCamera when there is none.
// The canvas places its own transform over the camera's view, so UI world positions are camera
// world positions. Canvases draw after the world, by sorting order, then creation. A canvas
// inside another canvas is an ordinary box of the outer one.
class Canvas : public Component {
public:
    static constexpr float kWidth = kReferenceWidth, kHeight = kReferenceHeight;

    int sortingOrder = 0;
    Rect viewportWithoutCamera{0, 0, kWidth, kHeight};

    UIRect& rect();  // the canvas box, added and sized when missing
    bool isRoot() const;

    // Follows the camera (may be null); false for a nested canvas, which does nothing.
    bool Sync(const Camera* camera);
    // The same with the camera's screen map already worked out (the UI syncs every canvas
    // against one camera).
    bool Sync(const Camera* camera, const ScreenMap& cameraMap);
    // World units to window pixels for everything under the canvas, as of the last Sync.
    const ScreenMap& screenMap() const { return m_map; }
    float pixelsPerUnit() const { return m_ppu; }  // window pixels per canvas unit
    const Rect& viewport() const { return m_viewport; }
    std::uint64_t serial() const { return m_serial; }

    void Awake() override;
    void OnDestroy() override;

private:
    ScreenMap m_map;
    float m_ppu = 1;
    Rect m_viewport{0, 0, kWidth, kHeight};
    std::uint64_t m_serial = 0;
    bool m_registered = false;
    // What the last sync placed the canvas from, and whether it found the canvas already there.
    bool m_settled = false;
    bool m_syncedWithCamera = false;
    Rect m_syncedViewport;
    ScreenMap m_syncedMap;
    std::uint64_t m_syncedVersion = 0;
};

}  // namespace engine
