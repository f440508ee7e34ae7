#pragma once
#include <string>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "fighters/ScoreController.h"
#include "online/seasons/SeasonNumberManager.h"

namespace Velmora::Tsubaro {

// The upload of the best local score after a run. It runs on the HTTP client's persistent
// owner: the game-over screen's Replay or Main menu may leave the level at once, and the
// score must still reach the service.
//
// With the online features on, the upload ScoreController::UploadScore starts; empty (no
// upload) while they are off.
ScoreController::ScoreUploadSeam ScoreUploadToService();

// Sends "LocalScore_1" with the stored "PlayerTag" to "set_score.php", unless the best score
// was stored in another season than the current one. While `season` is still asking the service
// (a run can end first), it waits for the answer before it compares, and so it does for a
// player tag registration on its way.
// An upload has started and not ended: it may still be waiting for what it needs first.
bool ScoreUploadInFlight();

engine::Routine UploadBestScore(const Velmora_Utils::Variables::StringVariable* currentSeason,
                                engine::Weak<SeasonNumberManager> season);

}  // namespace Velmora::Tsubaro
