#pragma once
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Text.h"
#include "framework/variables/Variables.h"

namespace Velmora::Tsubaro {

// The "+N !" label of a score increment: it pulses when it appears, and when it goes away the
// score text catches up.
class ScoreIncrementDisplayer : public engine::Component {
public:
    float m_delayBeforeInactive = 0.5f;
    Velmora_Utils::Variables::IntVariable* m_currentScore = nullptr;
    engine::Text* m_scoreText = nullptr;
    engine::GameObject* m_fullHealthBonus = nullptr;

    void Appear(int increment, bool appearBonus);

    void OnEnable() override;

private:
    engine::Routine HideAfterDelay();
    engine::Text* m_text = nullptr;
    bool m_appearBonus = false;
};

}  // namespace Velmora::Tsubaro
