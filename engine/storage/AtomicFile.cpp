/*
 * Puts the new text in a temporary file beside the target, then swaps it in with a rename. The
 * order matters: permissions, data, flush and close come first, the rename next, the folder flush
 * last. A failure before or at the rename removes the temporary file and leaves the target alone.
 */
#include "engine/storage/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace engine {

namespace {
std::string Why(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

bool WriteAll(int fd, const std::string& contents) {
    const char* p = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno and could repeat forever, so it counts as EIO.
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}
}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& contents, std::string& error) {
    const std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // The same folder keeps the rename within one filesystem: saves/a.json gives
    // saves/.a.json.XXXXXX.
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');

    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = Why("cannot create a temporary file in", folder.string());
        return false;
    }
    const std::string tempPath(temp.data());
    auto fail = [&](const std::string& what) {
        error = Why(what, tempPath);
        ::close(fd);
        ::unlink(tempPath.c_str());
        return false;
    };
    // The new file keeps the old one's permissions; mkstemp makes it private.
    struct stat old {};
    // The mask drops the file type: 0100640 & 07777 is 0640. A target that stat cannot find gets
    // 0644.
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    if (::fchmod(fd, mode) != 0) return fail("cannot set the permissions of");
    if (!WriteAll(fd, contents)) return fail("cannot write");
    if (::fsync(fd) != 0) return fail("cannot flush");
    // Calling fail here would close the descriptor a second time, so this path cleans up by
    // itself.
    if (::close(fd) != 0) {
        error = Why("cannot close", tempPath);
        ::unlink(tempPath.c_str());
        return false;
    }
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        error = Why("cannot replace", path);
        ::unlink(tempPath.c_str());
        return false;
    }
    // The rename lives in the folder: flush it, or a crash may bring the old name back.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    // The new contents already stand under the path, so false here means only that the rename may
    // not survive a crash.
    if (dir < 0) {
        error = Why("written, but cannot open the folder", folder.string());
        return false;
    }
    const bool synced = ::fsync(dir) == 0;
    if (!synced) error = Why("written, but cannot flush the folder", folder.string());
    ::close(dir);
    return synced;
}

}  // namespace engine
