/*
 * Keeps the life count in a variable and mirrors each change in the hearts, the last-heart audio
 * parameter and the game events. TakeLife acts at once, while AddLife starts a routine that
 * decides a frame later. Without m_lifesCount neither changes anything.
 */
#include "fighters/LivesController.h"

#include "duel/TimeController.h"
#include "framework/audio/AudioManager.h"
#include "framework/trace/RunTrace.h"

namespace Velmora::Tsubaro {

using Velmora_Utils::AudioManagement::AudioManager;

void LivesController::Start() {
    if (m_lifesCount) m_lifesCount->value = 3;
}

// Null for an index outside the list, so the count still works when there are fewer hearts than
// lives.
LifeBehaviour* LivesController::Heart(int index) const {
    if (index < 0 || index >= static_cast<int>(m_lifes.size())) return nullptr;
    return m_lifes[static_cast<std::size_t>(index)];
}

void LivesController::SetLastHeart(float value) const {
    if (AudioManager::Instance) AudioManager::Instance->SetParam(m_lastHeartParam, value);
}

void LivesController::TakeLife() {
    if (!m_lifesCount) return;
    const int c = m_lifesCount->value;
    if (c > 0) {
        m_lifesCount->value = c - 1;
        Velmora_Utils::RunTrace::Line("lives").Int("lives", m_lifesCount->value);
        // Going from 2 lives to 1 plays the loss on Heart(1), the second heart.
        if (LifeBehaviour* heart = Heart(c - 1)) heart->Die();
    }
    if (m_lifesCount->value == 1) {
        SetLastHeart(1);
        if (m_onLastLife) m_onLastLife->Raise();
    }
    if (m_lifesCount->value <= 0) {
        if (m_onNinjaDeath) m_onNinjaDeath->Raise();
        SetLastHeart(0);
    }
}

void LivesController::AddLife() {
    StartRoutine(AddLifeRoutine());
}

engine::Routine LivesController::AddLifeRoutine() {
    co_await engine::NextFrame{};
    if (!m_lifesCount) co_return;
    // Read after the wait, so a life taken in the meantime is counted.
    const int c = m_lifesCount->value;
    if (c > 2 || !TimeController::m_isLastTurn) co_return;
    m_lifesCount->value = c + 1;
    Velmora_Utils::RunTrace::Line("lives").Int("lives", m_lifesCount->value);
    // c is the old count and thus the index of the returned heart: from 1 life, Heart(1) comes
    // back.
    if (LifeBehaviour* heart = Heart(c)) heart->Reset();
    // Only the step from 1 to 2 leaves the last-life state.
    if (m_lifesCount->value == 2) {
        SetLastHeart(0);
        if (m_onLastLifeTo2) m_onLastLifeTo2->Raise();
    }
}

}  // namespace Velmora::Tsubaro
