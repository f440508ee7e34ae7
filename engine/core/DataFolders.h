#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The game's two data folders: the installed data files it only reads (sprite timings,
// schedule, sounds, config), and the player's own folder it writes (settings store, edited
// schedule). Nothing here depends on where the source tree was.

// Where the installed data files are looked for, in order: the folder given by UseDataRoot
// (--data-root) or $TSUBARO_DATA_ROOT; <program's folder>/../share/tsubaro (an install, a
// build tree's game); <program's folder>/share/tsubaro (a build tree's tests and tools); then
// tsubaro/ under each of $XDG_DATA_DIRS (/usr/local/share:/usr/share when unset).
std::vector<std::string> DataRootCandidates();

// The first candidate that holds the data files (config/game.json), else the first candidate,
// so that a missing file names a path the player can look at. Found once, then kept.
const std::string& DataRoot();

// A file under the data root, e.g. DataPath("schedule/time_scale_changes.json").
std::string DataPath(std::string_view relative);

// Whether some candidate holds the data files; when not, `where` lists the places looked in.
bool DataRootFound(std::string* where = nullptr);

// Points the data root at `dir` (empty: search again).
void UseDataRoot(std::string dir);

// The player's folder: the one given by UsePlayerFolder (--data-dir), else
// $XDG_DATA_HOME/tsubaro, else ~/.local/share/tsubaro.
std::string PlayerFolder();
void UsePlayerFolder(std::string dir);

// The player's folder when none is given.
std::string DefaultPlayerFolder();

}  // namespace engine
