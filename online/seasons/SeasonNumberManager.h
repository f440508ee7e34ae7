#pragma once
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "framework/variables/Variables.h"

namespace Velmora::Tsubaro {

// Asks the web service once, when it starts, which season is current, and puts the answer
// into the shared variable that the score upload and the season dialog read. Lives on a
// persistent object from the first scene, so the answer is in before the menu opens.
class SeasonNumberManager : public engine::Component {
public:
    Velmora_Utils::Variables::StringVariable* m_currentSeasonNumber = nullptr;

    void Start() override;
    // The reply or its failure has come: the current season holds what it will hold this run.
    bool finished() const { return m_finished; }

private:
    engine::Routine FetchSeasonNumber();
    bool m_finished = false;
};

}  // namespace Velmora::Tsubaro
