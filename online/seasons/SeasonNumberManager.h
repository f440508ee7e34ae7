#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "framework/variables/Variables.h"

namespace Velmora::Tsubaro {

// Asks the web service once, when it starts, which season is current, and puts the answer
// into the shared variable that the score upload and the season dialog read. It is the run's
// first request, so it also says in the log what came back, or that the service cannot be
// reached. Lives on a persistent object from the first scene, so the answer is in before the
// menu opens.
class SeasonNumberManager : public engine::Component {
public:
    Velmora_Utils::Variables::StringVariable* m_currentSeasonNumber = nullptr;

    void Start() override;
    void OnApplicationQuit() override;
    // The reply or its failure has come: the current season holds what it will hold this run.
    bool finished() const { return m_finished; }

    // Whether a reply can name a season: one short line of text (a trailing line break stays
    // part of the name), no markup. A captive portal's page is none.
    static bool IsSeasonName(const std::string& reply);
    static constexpr std::size_t kMaxSeasonName = 32;

private:
    engine::Routine FetchSeasonNumber();
    bool m_finished = false;
};

}  // namespace Velmora::Tsubaro
