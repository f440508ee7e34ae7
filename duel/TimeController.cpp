/*
 * Moves the duel's turn and round counters on and, for each new turn, finds the schedule stage in
 * force, draws a game speed from it and publishes its block chance. NextTurn advances the counters
 * and hands over to EvaluateTurn, which raises the change event last so that listeners find the
 * new values in place. Start has to run first: it checks the schedule, and without a valid one no
 * turn is evaluated. The turn state is static, and the two text components at the end read it from
 * there.
 */
#include "duel/TimeController.h"

#include <cstdlib>

#include "engine/audio/AudioEventEmitter.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/NumberText.h"
#include "engine/core/Random.h"
#include "engine/ui/Text.h"
#include "framework/audio/AudioManager.h"
#include "framework/events/GameEvent.h"
#include "framework/trace/RunTrace.h"
#include "framework/variables/Variables.h"

namespace Velmora::Tsubaro {

using Velmora_Utils::AudioManagement::AudioManager;

namespace {
// A limit of 0 makes no turn a last turn, -1 every turn; other negatives count as positive.
bool IsLastTurnNumber(std::int32_t turn, std::int32_t limit) {
    // Widened to 64 bits first, because the lowest 32-bit value has no positive counterpart in 32
    // bits. A limit of 5 or -5 gives remainder 0 on turns 5 and 10.
    const std::int64_t l = std::llabs(static_cast<std::int64_t>(limit));
    const std::int64_t remainder = l == 0 ? turn : turn % l;
    return remainder == 0;
}
}  // namespace

void TimeController::Start() {
    m_scheduleReady = false;
    if (!m_timeScaleChanges) {
        engine::Debug::LogError("TimeController on " + gameObject().name +
                                " has no difficulty schedule");
    } else {
        m_turnsLimit = m_timeScaleChanges->m_turnsLimit;
        auto problems = m_timeScaleChanges->Problems();
        for (const auto& p : problems) engine::Debug::LogError(p);
        // No problems means at least one entry and a time scale in each, which front(), back() and
        // the draw in EvaluateTurn rely on.
        m_scheduleReady = problems.empty();
    }
    m_turn = 1;
    m_rounds = 1;
    m_isLastTurn = false;
    m_timeScale = 1;
    // The first samurai of every run, replays included, blocks with the first stage's chance,
    // not with whatever the last run left behind.
    if (m_scheduleReady && m_currentBlockProbability)
        m_currentBlockProbability->value = m_timeScaleChanges->m_changes.front().m_blockProbability;
    m_ostEmitter = AudioManager::Instance ? AudioManager::Instance->GetEvent(m_ostEvent) : nullptr;
}

void TimeController::NextTurn() {
    ++m_turn;
    ++m_rounds;
    if (m_roundsText) m_roundsText->SetText("Round " + std::to_string(m_rounds));
    EvaluateTurn();
}

void TimeController::EvaluateTurn() {
    // A broken schedule has no stage to draw from; its faults were logged at start.
    if (!m_scheduleReady) return;
    const auto& changes = m_timeScaleChanges->m_changes;

    // Past the last entry the schedule starts over: if that entry is for turn 40, turn 41 becomes
    // turn 1, while m_rounds keeps counting.
    if (m_turn > changes.back().m_turn) {
        m_turn = 1;
        ++m_timesTurnsRestarted;
    }

    m_isLastTurn = false;
    if (IsLastTurnNumber(m_turn, m_turnsLimit)) {
        m_isLastTurn = true;
        if (auto* ost = m_ostEmitter.get()) {
            ost->SetParameter("bonus tap", 1);
            ost->SetParameter("bonus end", 0);
        }
    }

    // The last entry not beyond m_turn applies: with entries at 1, 10 and 20, turn 12 gives index
    // 1. A turn before the first entry also uses index 0.
    std::size_t stage = 0;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (changes[i].m_turn > m_turn) break;
        stage = i;
    }
    const TimeScaleChange& entry = changes[stage];

    const int n = static_cast<int>(entry.m_timeScales.size());
    m_timeScale = entry.m_timeScales[engine::Random::RangeInt(0, n - 1)];
    if (m_isLastTurn && m_timeScale > 1.6f) m_timeScale = 1.6f;

    if (m_currentBlockProbability) m_currentBlockProbability->value = entry.m_blockProbability;
    Velmora_Utils::RunTrace::Line("turn")
        .Int("turn", m_turn)
        .Int("rounds", m_rounds)
        .Int("restarts", m_timesTurnsRestarted)
        .Bool("last", m_isLastTurn)
        .Float("timeScale", m_timeScale)
        .Float("block", entry.m_blockProbability);
    if (m_onTimeScaleChanged) m_onTimeScaleChanged->Raise();
}

void TimeController::OnNinjaFail() {
    // With the flag down, the dealer does not deal the crazy tap again until an evaluated turn
    // raises it.
    m_isLastTurn = false;
}

void Turn::Start() {
    m_text = gameObject().GetComponent<engine::Text>();
    SetTurn();
}

void Turn::SetTurn() {
    if (m_text) m_text->SetText("Turn: " + std::to_string(TimeController::m_turn));
}

void Velocity::Start() {
    m_text = gameObject().GetComponent<engine::Text>();
    SetVelocity();
}

void Velocity::SetVelocity() {
    if (!m_text) return;
    m_line.assign("Time Scale: ").append(engine::FloatText(TimeController::m_timeScale));
    m_text->SetText(m_line);
}

}  // namespace Velmora::Tsubaro
