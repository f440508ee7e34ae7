#include "online/seasons/SeasonNumberWait.h"

#include <chrono>

#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/net/HttpClient.h"

namespace Velmora::Tsubaro {

bool SeasonNumberWait::s_drawWhileWaiting = false;
static const engine::ClassState::Registrar kResetWait{
    [] { SeasonNumberWait::s_drawWhileWaiting = false; }};

void SeasonNumberWait::Hold() {
    // Repeated calls during or after the wait do nothing, so the callbacks run once.
    if (m_holding || m_released) return;
    m_holding = true;
    StartRoutine(WaitForSeason());
}

engine::Routine SeasonNumberWait::WaitForSeason() {
    using Clock = std::chrono::steady_clock;
    // Wall time: a headless run steps its frames far faster than any service answers.
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(m_maxWait));
    auto asking = [this] {
        SeasonNumberManager* manager = m_seasonNumberManager.get();
        return manager && !manager->finished();
    };
    if (asking()) m_onWaiting.Invoke();
    if (s_drawWhileWaiting) {
        // A window goes on drawing, so the splash shows that it waits.
        while (asking() && Clock::now() < until) co_await engine::NextFrame{};
    } else {
        // Headless, this frame waits for the reply itself. The menu then comes two frames
        // after the hold, whether the season was already in or came during the wait: the
        // trace is the same for the same replies, however fast the service answered.
        if (asking()) engine::HttpClient::Of(gameObject().engine()).WaitForCompletion(until);
        co_await engine::NextFrame{};  // the reply is delivered
        co_await engine::NextFrame{};  // and read, whichever routine ran first
    }
    if (asking())
        engine::Debug::Log("The season is not known yet; the menu opens without waiting longer");
    Release();
}

void SeasonNumberWait::Release() {
    // Both flags are set before the callbacks run, so a callback that calls Hold again starts no
    // second wait.
    m_holding = false;
    m_released = true;
    m_onReady.Invoke();
}

}  // namespace Velmora::Tsubaro
