#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::Tsubaro {

// One stage of the difficulty schedule: from m_turn up to the turn before the next stage.
struct TimeScaleChange {
    std::int32_t m_turn = 1;
    float m_blockProbability = 0;     // percent, 0 to 100
    std::vector<float> m_timeScales;  // the last one closes the stage and is never drawn
};

// The difficulty schedule data asset.
struct TimeScaleChanges {
    // The time scale divides every action's time limit (1.2 s to 1.6 s at speed 1) and
    // multiplies the fighters' animation speed. Below the least, a tap waits more than ten
    // seconds and a walk-in takes a minute; above the most, a tap lasts under eight frames,
    // which no player can answer.
    static constexpr float kLeastTimeScale = 0.1f;
    static constexpr float kMostTimeScale = 10.0f;

    std::int32_t m_turnsLimit = 25;
    std::vector<TimeScaleChange> m_changes;

    // What keeps the turn controller from evaluating a turn on this schedule, one line per
    // fault, each naming its entry: no entries, an entry without time scales, entries out of
    // order, a time scale that is not a finite number within the bounds above, or a block
    // chance that is not a percentage from 0 to 100. Empty for a schedule the duel can run.
    std::vector<std::string> Problems() const;

    // The schedule file's text: numbers in their shortest form with a dot, so that a value
    // reads back as it was written.
    std::string ToJson() const;

    // The game's schedule, loaded once per run and shared.
    static const struct ScheduleLoad& Game();
    // The same, for the schedule editor, the one writer: what it saves, duels started
    // afterwards in the run play.
    static struct ScheduleLoad& EditableGame();
    // The file the game's schedule is loaded from: the player's copy when there is one, else
    // the installed one.
    static std::string GamePath();
    // The player's copy, the one the schedule editor writes: installed files are never
    // rewritten.
    static std::string PlayerPath();
};

// A schedule as read from its file, with what is wrong with it. An editor opens it either way;
// the duel only starts on one without problems.
struct ScheduleLoad {
    TimeScaleChanges asset;
    std::vector<std::string> problems;
    bool ok() const { return problems.empty(); }
};

ScheduleLoad ParseTimeScaleChanges(const std::string& json);
// As ParseTimeScaleChanges, each problem beginning with the file's path.
ScheduleLoad LoadTimeScaleChanges(const std::string& path);

}  // namespace Velmora::Tsubaro
