#pragma once
#include "engine/core/Component.h"

namespace Velmora_Utils {

// Writes a "scene" line to the run trace each time a scene becomes active, the scene of its
// own creation included, so a run's way through the menus can be read. Lives on a persistent
// object, once per run.
class SceneTrace : public engine::Component {
public:
    void Awake() override;
    void OnDestroy() override;

private:
    int m_handler = 0;
};

}  // namespace Velmora_Utils
