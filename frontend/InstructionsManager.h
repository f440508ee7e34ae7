#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Text.h"

namespace Velmora::Tsubaro {

// The how-to-play title: an enlarged letter runs through it, letter by letter, again and again.
class InstructionsManager : public engine::Component {
public:
    engine::Text* m_title = nullptr;
    std::string m_titleString = "How to play";

    void Start() override;

private:
    engine::Routine AnimateTitle();
};

}  // namespace Velmora::Tsubaro
