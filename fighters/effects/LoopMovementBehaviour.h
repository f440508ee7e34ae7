#pragma once
#include "duel/Entity.h"
#include "engine/core/Math.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace Velmora::Tsubaro {

// Scenery that scrolls along x in an endless loop while the fighters walk, holds still during
// each quick-time action and resumes at the game speed.
class LoopMovementBehaviour : public Entity {
public:
    engine::Vec3 m_targetPosition;  // only x: where each pass ends
    engine::Ease m_ease = engine::Ease::OutQuad;
    float m_baseDuration = 2.0f;  // one pass at speed 1
    bool m_affectedByTimeScale = true;

    void Pause();

    void OnPrepareForQTE() override { Pause(); }
    void OnContinue() override;

    const engine::Tween& moveTween() const { return m_moveTween; }

    void Start() override;

private:
    engine::Tween m_moveTween;
};

}  // namespace Velmora::Tsubaro
