/*
 * Plays the duel frame by frame, handing over to an idle player at the turn cap and pressing
 * replay between runs.
 */
#include "scenes/autoplay/DemoPlay.h"

#include "duel/TimeController.h"

namespace tsubaro {

DemoPlay::DemoPlay(engine::Engine& engine, Autoplayer::Mode mode, std::uint32_t seed, int runs,
                   int maxTurns)
    : m_player(engine, mode, seed),
      m_idle(engine, Autoplayer::Mode::Idle, seed),
      m_runs(runs),
      m_maxTurns(maxTurns) {}

void DemoPlay::BeforeFrame() {
    const bool capped = m_maxTurns > 0 && Velmora::Tsubaro::TimeController::m_rounds >= m_maxTurns;
    (capped ? m_idle : m_player).BeforeFrame();
    // The run count is tested first, so PressReplay isn't called once the last run is reached.
    if (m_replays + 1 < m_runs && m_player.PressReplay()) ++m_replays;
}

}  // namespace tsubaro
