/*
 * Subscribes to the engine's scene-loaded event from Awake to OnDestroy and writes each scene's
 * name.
 */
#include "framework/trace/SceneTrace.h"

#include "engine/core/Engine.h"
#include "framework/trace/RunTrace.h"

namespace Velmora_Utils {

void SceneTrace::Awake() {
    m_handler =
        gameObject().engine().AddSceneLoaded([](const engine::Scene& scene, engine::LoadSceneMode) {
            // Tested at every load, so a trace opened after Awake still gets its lines.
            if (RunTrace::enabled()) RunTrace::Line("scene").Str("name", scene.name);
        });
}

void SceneTrace::OnDestroy() {
    if (m_handler) gameObject().engine().RemoveSceneLoaded(m_handler);
    m_handler = 0;
}

}  // namespace Velmora_Utils
