#pragma once
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Image.h"
#include "framework/variables/Variables.h"

namespace Velmora::Tsubaro {

// A full-screen white flash, only on a last turn or with no life left.
class UIFlash : public engine::Component {
public:
    Velmora_Utils::Variables::IntVariable* m_lives = nullptr;
    float m_durationTime = 0.1f;
    engine::Image* m_image = nullptr;

    void Flash();

    void Start() override;

private:
    engine::Routine FlashRoutine();
};

}  // namespace Velmora::Tsubaro
