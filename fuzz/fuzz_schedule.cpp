// The difficulty schedule file: read with its problems listed; a clean one survives a round trip.
#include <cstdlib>

#include "AssetFuzz.h"
#include "duel/TimeScaleChanges.h"

using namespace Velmora::Tsubaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietLog();
    const ScheduleLoad load = ParseTimeScaleChanges(std::string(AsText(data, size)));
    (void)load.asset.Problems();
    if (load.ok()) {
        const ScheduleLoad again = ParseTimeScaleChanges(load.asset.ToJson());
        if (!again.ok() || again.asset.ToJson() != load.asset.ToJson()) std::abort();
    }
    return 0;
}
