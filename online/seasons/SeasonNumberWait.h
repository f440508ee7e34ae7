#pragma once
#include "engine/core/Callbacks.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "online/seasons/SeasonNumberManager.h"

namespace Velmora::Tsubaro {

// Holds the way out of the splash until the season is known, so that the menu's season
// dialog compares against the service's answer: Hold waits for the season manager's reply or
// its failure, but never longer than m_maxWait seconds of real time, then runs m_onReady once,
// two frames after the hold began. With no season manager (the online features are off) it
// asks for nothing.
class SeasonNumberWait : public engine::Component {
public:
    engine::Weak<SeasonNumberManager> m_seasonNumberManager;
    float m_maxWait = 3;
    engine::Callbacks m_onReady;
    // Runs when Hold has to wait for the reply, so the screen can show that it waits.
    engine::Callbacks m_onWaiting;

    // A window draws frames while it waits; headless, the wait happens within one frame, so
    // that a run's trace does not depend on how fast the service answered.
    static bool s_drawWhileWaiting;

    void Hold();
    bool released() const { return m_released; }

private:
    engine::Routine WaitForSeason();
    void Release();
    bool m_holding = false;
    bool m_released = false;
};

}  // namespace Velmora::Tsubaro
