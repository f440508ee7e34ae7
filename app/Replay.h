#pragma once
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "engine/core/Math.h"
#include "framework/recording/RunRecording.h"
#include "framework/recording/RunReplay.h"

namespace engine {
class SdlWindow;
}

namespace app {

// The duels of a recording file made by this build; false, with one sentence, for anything else.
bool ReadRecordings(const std::string& path, std::vector<Velmora_Utils::RunRecording>& runs,
                    std::string& error);
// The summary line of a replayed duel, as the run that was recorded printed it.
std::string ReplaySummary(int number, const Velmora_Utils::ReplayReport& report);
// The screen the duels were played on (none for a headless run's).
engine::Vec2 RecordedScreen(const std::vector<Velmora_Utils::RunRecording>& runs);
// --replay in a window: the same duels, frame for frame, at the recorded pace.
int ReplayInWindow(const AppOptions& options, engine::SdlWindow& window,
                   const std::vector<Velmora_Utils::RunRecording>& runs);

}  // namespace app
