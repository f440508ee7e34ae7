#pragma once
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"

namespace Velmora::Tsubaro {

// One menu petal: it drifts to its reset height, fades out, comes back at the respawn height
// with a new size, fades in, and drifts again, for the life of the scene.
class MainMenuPetal : public engine::Component {
public:
    engine::Vec2 m_minMaxVelocity{0.3f, 0.6f};  // world units a second (negative falls)
    engine::Vec2 m_minMaxScale{0.6f, 1.2f};
    engine::Vec2 m_resetHighRange{-5.5f, -4.5f};
    float m_fadeDuration = 0.15f;
    float m_resetHigh = 0;
    float m_respawnHigh = 5.5f;
    float m_time = 0;  // length of the current pass

    void Start() override;

    float velocity() const { return m_velocity; }

private:
    void NewSize();
    void StartPass();
    void PassDone();
    void Respawn();
    engine::Color Color() const;
    void SetColor(engine::Color c);

    float m_velocity = 0;
    engine::Tween m_movementTween, m_fadeInTween, m_fadeOutTween;
    engine::SpriteRenderer* m_renderer = nullptr;
    engine::Animator* m_animator = nullptr;
};

}  // namespace Velmora::Tsubaro
