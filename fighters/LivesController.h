#pragma once
#include <string>
#include <vector>

#include "engine/routine/Routine.h"
#include "fighters/LifeBehaviour.h"
#include "framework/events/GameEvent.h"
#include "framework/variables/Variables.h"

namespace Velmora::Tsubaro {

// The ninja's three lives: taken on every failure, given back only during a last turn.
class LivesController : public engine::Component {
public:
    using GameEvent = Velmora_Utils::GameEvent::GameEvent;
    // Index i shows life i + 1: the last heart goes first.
    std::vector<LifeBehaviour*> m_lifes;
    Velmora_Utils::Variables::IntVariable* m_lifesCount = nullptr;
    GameEvent* m_onLastLife = nullptr;
    GameEvent* m_onLastLifeTo2 = nullptr;
    GameEvent* m_onNinjaDeath = nullptr;
    std::string m_lastHeartParam;

    void TakeLife();
    // Looks one frame later, so the last turn must still be on then.
    void AddLife();

    void Start() override;

private:
    engine::Routine AddLifeRoutine();
    void SetLastHeart(float value) const;
    LifeBehaviour* Heart(int index) const;
};

}  // namespace Velmora::Tsubaro
