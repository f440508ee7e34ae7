/*
 * Saves a schedule in three steps: refuse numbers JSON cannot hold, make the folder, then replace
 * the file. The refusal comes before the disk is touched.
 */
#include "duel/TimeScaleChangesFile.h"

#include <cmath>
#include <filesystem>

#include "engine/storage/AtomicFile.h"

namespace Velmora::Tsubaro {

bool SaveTimeScaleChanges(const TimeScaleChanges& schedule, const std::string& path,
                          std::string& error) {
    for (std::size_t i = 0; i < schedule.m_changes.size(); ++i) {
        const TimeScaleChange& c = schedule.m_changes[i];
        bool finite = std::isfinite(c.m_blockProbability);
        for (float s : c.m_timeScales) finite = finite && std::isfinite(s);
        if (!finite) {
            error = "Difficulty schedule entry " + std::to_string(i) +
                    " holds a number that is not finite";
            return false;
        }
    }
    // The player's folder may not hold a schedule folder yet.
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent path, for which there is nothing to create. A folder
    // that already exists is no error and leaves ec clear.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }
    return engine::WriteFileAtomically(path, schedule.ToJson(), error);
}

}  // namespace Velmora::Tsubaro
