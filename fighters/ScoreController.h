#pragma once
#include <functional>
#include <map>
#include <string>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "fighters/ScoreIncrementDisplayer.h"
#include "framework/variables/Variables.h"

namespace Velmora::Tsubaro {

// The run's score: points per won turn, and the local top ten at the end of the run.
class ScoreController : public engine::Component {
public:
    using FloatVariable = Velmora_Utils::Variables::FloatVariable;
    using IntVariable = Velmora_Utils::Variables::IntVariable;
    using StringVariable = Velmora_Utils::Variables::StringVariable;
    // Builds the upload of the best score; the online layer fills it in.
    using ScoreUploadSeam = std::function<engine::Routine(ScoreController&)>;

    FloatVariable* m_currentBarState = nullptr;
    StringVariable* m_currentAction = nullptr;
    IntVariable* m_currentScore = nullptr;
    IntVariable* m_currentLives = nullptr;
    StringVariable* m_thisSeasonNumber = nullptr;
    StringVariable* m_currentSeasonNumber = nullptr;
    ScoreIncrementDisplayer* m_incrementDisplayer = nullptr;
    // Empty until the online layer binds it: then the upload does nothing.
    ScoreUploadSeam m_uploadScore;

    // Adds the points of the won turn.
    void IncreaseScore();
    // Records the run in the local table, then starts the upload.
    void RegisterScore();
    engine::Routine UploadScore();

    void Start() override;

private:
    static std::string Season(const StringVariable* v) { return v ? v->value : std::string(); }
    std::map<std::string, int> m_scoreBasePerAction;
};

}  // namespace Velmora::Tsubaro
