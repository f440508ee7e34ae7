/*
 * Runs a tug of war over one state between 0 and 1: touches push it up, hits on the last turn pull
 * it down, and Update then judges it, with success at 1 and failure at 0. Update does not count
 * time, so no time limit applies. The marker, progress bar, tremble and spin all follow that
 * state, and the two routines run only while the object is active.
 */
#include "duel/CrazyTapAction.h"

#include <algorithm>

#include "duel/TimeController.h"
#include "engine/audio/AudioEventEmitter.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/TriggerContact.h"
#include "engine/tween/TweenService.h"
#include "engine/ui/Text.h"
#include "framework/audio/AudioManager.h"

namespace Velmora::Tsubaro {

using Velmora_Utils::AudioManagement::AudioManager;

namespace {
constexpr int kTouchLayer = 9;
constexpr float kProgressBarWidth = 247.997f;
}  // namespace

// Touches and hits can carry the state past either end before the next Update pulls it back.
float CrazyTapAction::ClampedState() {
    return std::clamp(m_state, 0.0f, 1.0f);
}

void CrazyTapAction::Awake() {
    // The tremble's centre, taken before the first enable can move the graphic.
    if (m_sprite) m_position = m_sprite->transform().localPosition().xy();
}

void CrazyTapAction::Start() {
    m_ostEmitter = AudioManager::Instance ? AudioManager::Instance->GetEvent(m_ostEvent) : nullptr;
    m_state = 0.4f;
}

void CrazyTapAction::OnEnable() {
    Action::OnEnable();
    m_tapsCount = 0;
    StartRoutine(Vibrate());
    StartRoutine(RotateShuriken());
    // The length of 1000 lets the shake go on until OnDisable completes it.
    auto shake = [](engine::GameObject* head) {
        if (!head) return engine::Tween{};
        return engine::Tweens()
            .ShakePosition(head, 1000, 0.05f, 10, 90, false, true)
            .SetEase(engine::Ease::Linear);
    };
    m_ninjaHeadShakeTween = shake(m_ninjaHead);
    m_samuraiHeadShakeTween = shake(m_samuraiHead);
}

void CrazyTapAction::OnDisable() {
    m_ninjaHeadShakeTween.Complete();
    m_samuraiHeadShakeTween.Complete();
    if (auto* ost = m_ostEmitter.get()) {
        ost->SetParameter("bonus tap", 0);
        ost->SetParameter("bonus end", 1);
    }
}

void CrazyTapAction::Update() {
    LimitState();
    SetIndicatorPosition();
}

void CrazyTapAction::OnTriggerEnter2D(const engine::TriggerContact& contact) {
    if (contact.layer == kTouchLayer) SetTouch();
}

void CrazyTapAction::SetTouch() {
    ++m_tapsCount;
    if (m_tapsCountText) m_tapsCountText->SetText(std::to_string(m_tapsCount));
    m_state += m_maxIncPerTouch;
}

void CrazyTapAction::SetCrazyTapHit() {
    if (!TimeController::m_isLastTurn) return;
    m_state -= m_decPerHit;
}

void CrazyTapAction::LimitState() {
    if (m_state >= 1) {
        m_state = 1;
        DeclareResultAs(SUCCEDED);
    } else if (m_state <= 0) {
        m_state = 0;
        // Repeats each frame while the state stays at 0; the dying mark in Action lets only the
        // first through.
        DeclareResultAs(FAILED);
    }
}

void CrazyTapAction::SetIndicatorPosition() {
    const float t = ClampedState();
    if (m_indicator && m_limitMin && m_limitMax) {
        const float minX = m_limitMin->transform().position().x;
        const float maxX = m_limitMax->transform().position().x;
        engine::Vec3 p = m_indicator->transform().position();
        // With limits at 2 and 6, a state of 0.4 puts the marker at 3.6.
        p.x = minX + (maxX - minX) * t;
        m_indicator->transform().SetPosition(p);
    }
    if (m_ninjaProgressBar) {
        engine::Transform& bar = m_ninjaProgressBar->transform();
        bar.SetLocalScale({kProgressBarWidth * t, bar.localScale().y, 0});
    }
}

void CrazyTapAction::Reset() {
    Action::Reset();
    // Has to leave 0 here: Action::Reset has cleared the dying mark, so a state still at 0 would
    // fail again on the next Update.
    m_state = 0.4f;
    SetIndicatorPosition();
}

engine::Routine CrazyTapAction::Vibrate() {
    while (gameObject().activeInHierarchy()) {
        if (m_sprite) {
            // The graphic grows with the state: 0.6 at a state of 0.4, full size from 0.8 up.
            const float scale = std::min(m_state + 0.2f, 1.0f);
            m_sprite->transform().SetLocalScale({scale, scale, scale});
            const float reach = m_state / 3;
            const float a = engine::Random::RangeFloat(-reach, reach);
            const float b = engine::Random::RangeFloat(-reach, reach);
            // Offset from the stored centre, not from the current place, so the tremble does not
            // drift.
            m_sprite->transform().SetLocalPosition({m_position.x + a, m_position.y + b, 0});
        }
        co_await engine::NextFrame{};
    }
}

engine::Routine CrazyTapAction::RotateShuriken() {
    while (gameObject().activeInHierarchy()) {
        // Fastest at either end and still in the middle, where the direction reverses: 1440 at 0,
        // 288 at 0.4, 0 at 0.5, -1440 at 1.
        if (m_indicator)
            m_indicator->transform().TurnBy(engine::Time::deltaTime() *
                                            (1440 - 2880 * ClampedState()));
        co_await engine::NextFrame{};
    }
}

}  // namespace Velmora::Tsubaro
