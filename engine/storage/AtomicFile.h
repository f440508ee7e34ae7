#pragma once
#include <string>

namespace engine {

// Replaces a file's contents so that a crash or a failed write never leaves it half written:
// the text goes to a temporary file in the same folder, is flushed to the disk, renamed over
// the file, and the folder is flushed too. On failure the old file is untouched, the temporary
// file is removed, and `error` says what failed.
bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string& error);

}  // namespace engine
