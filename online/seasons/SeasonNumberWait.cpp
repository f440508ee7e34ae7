#include "online/seasons/SeasonNumberWait.h"

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace Velmora::Tsubaro {

void SeasonNumberWait::Hold() {
    if (m_holding || m_released) return;
    m_holding = true;
    StartRoutine(WaitForSeason());
}

engine::Routine SeasonNumberWait::WaitForSeason() {
    const engine::Engine& eng = gameObject().engine();
    const double since = eng.time();
    auto waiting = [&] {
        SeasonNumberManager* manager = m_seasonNumberManager.get();
        return manager && !manager->finished() && eng.time() - since < m_maxWait;
    };
    if (waiting()) m_onWaiting.Invoke();
    while (waiting()) co_await engine::NextFrame{};
    SeasonNumberManager* manager = m_seasonNumberManager.get();
    if (manager && !manager->finished())
        engine::Debug::Log("The season is not known yet; the menu opens without waiting longer");
    Release();
}

void SeasonNumberWait::Release() {
    m_holding = false;
    m_released = true;
    m_onReady.Invoke();
}

}  // namespace Velmora::Tsubaro
