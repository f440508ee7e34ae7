#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/RenderBackend.h"

namespace engine {

class Renderer;

// What a world renderer needs to draw itself.
struct RenderContext {
    RenderBackend& backend;
    ScreenMap map;
    Clip clip;
    std::vector<Vec2>& scratch;  // reused point buffer
};

// Base of the renderers placed in the world (sprites, trails). Tracked by the Renderer from
// creation to destruction, so that leaving every camera's view, or being disabled, can be told
// to the object's components through OnBecameInvisible. Under a canvas it is drawn in the
// canvas's hierarchy order instead of by sorting order.
class WorldRenderer : public Component {
public:
    int sortingOrder = 0;

    // Seen by a camera at the last rendered frame. Where nothing draws, only renderers whose
    // object listens are followed each frame; the others are tested against the last frame's
    // views when asked.
    bool isVisible() const;
    // The world-aligned box of what it shows; false when it shows nothing.
    virtual bool WorldBounds(Rect& out) const = 0;

    // Draws itself through the context: the renderer in the world, the UI under a canvas.
    virtual void Draw(RenderContext& ctx) = 0;

    void Awake() override;
    // Switched on, it is looked at again by the visibility pass (which lets off ones rest).
    void OnEnable() final;
    void OnDestroy() override;

protected:
    friend class Renderer;
    // Left to the base, it is called once and then no more.
    virtual void BeforeRender(double now) {
        (void)now;
        m_noBeforeRender = true;
    }

private:
    bool m_registered = false;
    bool m_visible = false;
    bool m_inMainView = false;
    bool m_visibleKnown = false;  // m_visible followed at the last rendered frame
    bool m_noBeforeRender = false;
    std::int64_t m_uiFrame = -1;
    std::int32_t m_watchedSlot = -1;  // place among the followed renderers, -1 when not followed
    std::uint64_t m_serial = 0;
};

// The world box of a local rectangle seen through a transform.
Rect WorldBox(const Transform& t, const Rect& local);
Color Clamped(Color c);

}  // namespace engine
