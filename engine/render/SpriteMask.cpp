/*
 * Enters the mask in the engine's Renderer once, on waking, and takes it out on destruction if a
 * Renderer still exists.
 */
#include "engine/render/SpriteMask.h"

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace engine {

void SpriteMask::Awake() {
    if (m_registered) return;
    m_registered = true;
    Renderer::Of(gameObject().engine()).Add(this);
}

void SpriteMask::OnDestroy() {
    if (!m_registered) return;
    m_registered = false;
    if (Renderer* r = gameObject().engine().FindService<Renderer>()) r->Remove(this);
}

}  // namespace engine
