/*
 * Resolves where the game reads its installed data and where it writes the player's files.
 * DataPath goes through DataRoot, which takes the first candidate holding config/game.json and
 * keeps the answer in a function-local static until UseDataRoot clears it. The player's folder is
 * not kept: PlayerFolder works it out again on each call.
 */
#include "engine/core/DataFolders.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace engine {
namespace fs = std::filesystem;

namespace {

std::string& RootSetting() {
    static std::string dir;
    return dir;
}

std::optional<std::string>& FoundRoot() {
    static std::optional<std::string> found;
    return found;
}

std::string& PlayerSetting() {
    static std::string dir;
    return dir;
}

bool HoldsData(const std::string& dir) {
    std::error_code ec;
    // With the error_code overload, a missing or unreadable folder counts as holding no data
    // instead of throwing.
    return fs::is_regular_file(fs::path(dir) / "config/game.json", ec);
}

// The folder of the running program, with links resolved: a symlink in a PATH folder still
// finds the data beside the real binary.
std::string ProgramFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return {};
    return self.parent_path().string();
}

}  // namespace

std::vector<std::string> DataRootCandidates() {
    std::vector<std::string> out;
    // A folder given explicitly is the sole candidate, so a wrong one shows up as missing data
    // rather than falling back to an installed copy.
    if (!RootSetting().empty()) return {RootSetting()};
    if (const char* own = std::getenv("TSUBARO_DATA_ROOT"); own && *own) return {own};
    if (const std::string program = ProgramFolder(); !program.empty()) {
        out.push_back((fs::path(program).parent_path() / "share/tsubaro").string());
        out.push_back((fs::path(program) / "share/tsubaro").string());
    }
    const char* xdg = std::getenv("XDG_DATA_DIRS");
    const std::string dirs = xdg && *xdg ? xdg : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    // For "/a:/b" (size 5) the entries end at 2 and 5; start then becomes 6 and the loop ends.
    // Empty entries fail end > start.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        // Relative entries are ignored, as the XDG rules say.
        if (end > start && dirs[start] == '/')
            out.push_back((fs::path(dirs.substr(start, end - start)) / "tsubaro").string());
        start = end + 1;
    }
    return out;
}

const std::string& DataRoot() {
    auto& found = FoundRoot();
    if (!found) {
        const std::vector<std::string> candidates = DataRootCandidates();
        for (const std::string& dir : candidates)
            if (HoldsData(dir)) {
                found = dir;
                break;
            }
        // The list is empty when the program's folder is unknown and XDG_DATA_DIRS has only
        // relative entries.
        if (!found) found = candidates.empty() ? std::string("share/tsubaro") : candidates[0];
    }
    return *found;
}

std::string DataPath(std::string_view relative) {
    return DataRoot() + "/" + std::string(relative);
}

bool DataRootFound(std::string* where) {
    // DataRoot may have returned just its fallback, so the folder is tested again.
    if (HoldsData(DataRoot())) return true;
    if (where) {
        where->clear();
        for (const std::string& dir : DataRootCandidates())
            *where += (where->empty() ? "" : ", ") + dir;
    }
    return false;
}

void UseDataRoot(std::string dir) {
    RootSetting() = std::move(dir);
    // Ends the string that DataRoot returned by reference; take the reference anew after this
    // call.
    FoundRoot().reset();
}

std::string DefaultPlayerFolder() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/tsubaro";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::string(h) + "/.local/share/tsubaro";
    return ".tsubaro";
}

std::string PlayerFolder() {
    return PlayerSetting().empty() ? DefaultPlayerFolder() : PlayerSetting();
}

void UsePlayerFolder(std::string dir) {
    PlayerSetting() = std::move(dir);
}

}  // namespace engine
