#pragma once
#include <string>

#include "duel/TimeScaleChanges.h"

namespace Velmora::Tsubaro {

// Writes the schedule to its file so that a change lasts past the run. The file is replaced
// whole or not at all; a schedule with a number that JSON cannot hold (not finite) is refused.
// On failure `error` says why and the old file is as it was.
bool SaveTimeScaleChanges(const TimeScaleChanges& schedule, const std::string& path,
                          std::string& error);

}  // namespace Velmora::Tsubaro
