#include "fighters/ScoreController.h"

#include <cmath>
#include <memory>
#include <vector>

#include "duel/TimeController.h"
#include "engine/core/Debug.h"
#include "engine/storage/Settings.h"
#include "fighters/LocalScores.h"
#include "framework/trace/RunTrace.h"

namespace Velmora::Tsubaro {

namespace {
engine::Routine NoUpload() {
    co_return;
}
}  // namespace

void ScoreController::Start() {
    if (m_currentScore) m_currentScore->value = 0;
    m_scoreBasePerAction = {{"Tap", 1},     {"TapDouble", 1}, {"Up", 2},     {"Down", 2},
                            {"Left", 2},    {"Right", 2},     {"UpLeft", 3}, {"DownLeft", 3},
                            {"UpRight", 3}, {"DownRight", 3}};
    // In one transaction, so that a store another program holds is filled in once it is free,
    // from what it holds then, rather than on keys that only looked missing.
    const std::string season = Season(m_currentSeasonNumber);
    engine::Settings::Current().Transact([season](engine::Settings& store) {
        for (int n = 1; n <= LocalScores::kEntries; ++n) {
            const std::string key = LocalScores::Key(n);
            if (!store.HasKey(key)) store.SetString(key, "0:" + season);
        }
    });
}

void ScoreController::IncreaseScore() {
    if (!m_currentScore) return;
    const int lives = m_currentLives ? m_currentLives->value : 0;
    if (TimeController::m_isLastTurn) {
        m_currentScore->value += lives > 2 ? 100 : 75;
        Velmora_Utils::RunTrace::Line("score")
            .Int("inc", lives > 2 ? 100 : 75)
            .Int("total", m_currentScore->value);
        if (m_incrementDisplayer) m_incrementDisplayer->Appear(75, lives > 2);
        return;
    }
    const std::string action = m_currentAction ? m_currentAction->value : std::string();
    auto it = m_scoreBasePerAction.find(action);
    if (it == m_scoreBasePerAction.end()) {
        engine::Debug::LogError("No base points for the action \"" + action + "\"");
        return;
    }
    // Single precision on purpose: 15 x 0.4f rounds to exactly 6 here, not to a hair above.
    const float barState = m_currentBarState ? m_currentBarState->value : 0.0f;
    const float scaled = 15.0f * barState;
    const int bonus = static_cast<int>(std::ceil(scaled));
    const int increment = it->second + bonus;
    m_currentScore->value += increment;
    Velmora_Utils::RunTrace::Line("score")
        .Int("inc", increment)
        .Int("total", m_currentScore->value);
    if (m_incrementDisplayer) m_incrementDisplayer->Appear(increment, false);
}

void ScoreController::RegisterScore() {
    const int run = m_currentScore ? m_currentScore->value : 0;
    const std::string season = Season(m_thisSeasonNumber);
    auto rank = std::make_shared<int>(0);
    // Read and rewritten in one immediate transaction: a kill leaves the whole old table or the
    // whole new one, and another instance's run merges into what this one stored.
    auto registerRun = [run, season, rank](engine::Settings& store) {
        std::vector<int> scores;
        for (int n = 1; n <= LocalScores::kEntries; ++n) {
            const std::string key = LocalScores::Key(n);
            const std::string entry = store.GetString(key);
            if (auto score = LocalScores::ScoreOf(entry)) {
                scores.push_back(*score);
            } else {
                // An unreadable entry is dropped; the ones below move up, the table keeps ten.
                engine::Debug::LogWarning("Local score " + key + " is damaged (\"" + entry +
                                          "\"); it is dropped from the table");
            }
        }
        scores.resize(LocalScores::kEntries, 0);
        *rank = 0;
        for (std::size_t i = 0; i < scores.size(); ++i) {
            if (run > scores[i]) {
                scores.insert(scores.begin() + static_cast<std::ptrdiff_t>(i), run);
                *rank = static_cast<int>(i) + 1;
                break;
            }
        }
        for (int n = 1; n <= LocalScores::kEntries; ++n)
            store.SetString(LocalScores::Key(n),
                            std::to_string(scores[static_cast<std::size_t>(n - 1)]) + ":" + season);
    };
    auto stored = [run, rank] {
        if (*rank > 0)
            engine::Debug::Log("Local scores: " + std::to_string(run) + " stored at rank " +
                               std::to_string(*rank));
    };
    if (!engine::Settings::Current().Transact(registerRun, stored))
        engine::Debug::LogWarning("Local scores: " + std::to_string(run) +
                                  " is not in the settings store yet");

    StartRoutine(UploadScore());
}

engine::Routine ScoreController::UploadScore() {
    if (m_uploadScore) return m_uploadScore(*this);
    return NoUpload();
}

}  // namespace Velmora::Tsubaro
