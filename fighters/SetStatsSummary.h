#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Text.h"
#include "framework/variables/Variables.h"

namespace Velmora::Tsubaro {

// The game-over summary: samurai defeated and the final score, written when it is shown.
class SetStatsSummary : public engine::Component {
public:
    engine::Text* m_amountSamurais = nullptr;
    engine::Text* m_finalScore = nullptr;
    Velmora_Utils::Variables::IntVariable* m_currentScore = nullptr;

    void Start() override;
};

}  // namespace Velmora::Tsubaro
