#pragma once

#include "service/Replayer.h"
#include "service/RunStore.h"

namespace tsubaro::service {

struct JudgeSettings {
    // A duel whose measured seconds fall short of the time between its ticket and its upload by
    // more than this share of that time plus the slack ran slower than the clock. A faster one
    // (a headless autoplay) cannot help a player: accepted.
    double clockTolerance = 0.1;
    double clockSlackSeconds = 30;
    // Reactions faster than this are flagged for the operator, not refused. The fastest human
    // answers to a sight take some 0.15 s; the autoplayer's perfect mode answers in 0.117.
    double reactionFloorSeconds = 0.15;
    double deadlineSeconds = 20;  // only for the reason's text
};

// Whether the replay agrees with the upload: the same score at a game over, the uploading tag,
// the ticket it was given, the season open at upload, no clamp violations and a plausible clock.
RunVerdict Judge(const RunJob& job, const ReplayResult& replay, const JudgeSettings& settings);

}  // namespace tsubaro::service
