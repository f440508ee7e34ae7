/*
 * The last-turn event starts a routine that moves the layer to a new random offset each frame
 * until the turn's flag clears. The subscription lasts from Start to OnDestroy, because its
 * handler holds a pointer to this layer.
 */
#include "fighters/effects/VibrateLayer.h"

#include "duel/CrazyTapAction.h"
#include "duel/InputsController.h"
#include "duel/TimeController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"

namespace Velmora::Tsubaro {

void VibrateLayer::Start() {
    m_subscription = InputsController::EnterLastTurn.Subscribe(this, [this] { Vibrate(); });
}

void VibrateLayer::OnDestroy() {
    if (m_subscription) InputsController::EnterLastTurn.Unsubscribe(m_subscription);
    m_subscription = 0;
}

void VibrateLayer::Vibrate() {
    if (!isActiveAndEnabled()) return;
    // A second routine would take an already displaced position as its base.
    if (gameObject().engine().routines().IsRunning(m_trembling)) StopRoutine(m_trembling);
    m_trembling = StartRoutine(DoVibrate());
}

engine::Routine VibrateLayer::DoVibrate() {
    m_positionBeforeCrazyTap = transform().localPosition().xy();
    while (TimeController::m_isLastTurn) {
        // A bar at 0.4 allows 0.04 either way on each axis, a full bar at 1 allows 0.1.
        float reach = CrazyTapAction::m_state / 10;
        float dx = engine::Random::RangeFloat(-reach, reach);
        float dy = engine::Random::RangeFloat(-reach, reach);
        // Offsets start from the saved position, not the current one, so they do not add up to a
        // drift.
        transform().SetLocalPosition(
            {m_positionBeforeCrazyTap.x + dx, m_positionBeforeCrazyTap.y + dy, 0});
        co_await engine::NextFrame{};
    }
    // Outside the crazy-tap turn every layer rests at the world origin.
    transform().SetPosition({0, 0, 0});
}

}  // namespace Velmora::Tsubaro
