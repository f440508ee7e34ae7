/*
 * Takes log lines from callers, limits them per kind and writes them to one sink chosen by
 * Configure, by way of descriptor 2. Write counts a line against its kind's window and either
 * drops it or passes it to Emit, which formats it for the sink and rotates the file first if
 * needed. Dropped lines are summed up in one line when the kind's next window opens or on Flush.
 * One mutex guards all the shared state, and the helpers that take a State rely on their caller
 * holding it.
 */
#include "service/Log.h"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace tsubaro::service::log {

namespace {

enum class Sink { Stderr, Journal, File };

// One window's count for one kind; `dropped` and `lastDropped` outlive the window until they are
// reported.
struct KindState {
    std::chrono::steady_clock::time_point windowStart;
    unsigned lines = 0;
    uint64_t dropped = 0;
    std::string lastDropped;
};

struct State {
    std::mutex mutex;
    Settings settings;
    Sink sink = Sink::Stderr;
    uint64_t fileSize = 0;
    std::unordered_map<std::string, KindState> kinds;
};

State& Get() {
    static State state;
    return state;
}

// sd-daemon: the journal's stream is named by JOURNAL_STREAM as "device:inode" of our stderr.
bool StderrIsJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream) return false;
    unsigned long long device = 0, inode = 0;
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
    // The variable is inherited even by a process whose stderr was redirected since, so the device
    // and inode must match as well.
    struct stat st {};
    return ::fstat(STDERR_FILENO, &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

// The file becomes standard error, so whatever a library prints lands in it too.
void OpenFile(State& state) {
    const int fd =
        ::open(state.settings.target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error(
            fmt::format("cannot open the log {}: {}", state.settings.target, std::strerror(errno)));
    }
    // A file a script made before the service started (its stderr) may be open to all.
    ::fchmod(fd, 0600);
    struct stat st {};
    state.fileSize = ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    // Flushed first, so that buffered text still goes to the old target.
    std::fflush(stderr);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
}

void Emit(State& state, Level level, std::string_view text) {
    std::string line;
    if (state.sink == Sink::Journal) {
        // The journal reads the leading number as the priority: an Error line starts with "<3>".
        line = fmt::format("<{}>tsubaro-service: {}\n", static_cast<int>(level), text);
    } else if (state.sink == Sink::File) {
        line = fmt::format("{:%Y-%m-%dT%H:%M:%SZ} tsubaro-service: {}\n",
                           fmt::gmtime(std::time(nullptr)), text);
        // With maxBytes 100 and 90 bytes written, a 20-byte line goes to a new file. An empty file
        // is never rotated, so a line longer than the limit is still written.
        if (state.fileSize > 0 && state.fileSize + line.size() > state.settings.maxBytes) {
            const std::string old = state.settings.target + ".1";
            ::rename(state.settings.target.c_str(), old.c_str());
            try {
                OpenFile(state);
            } catch (const std::exception&) {
                // Keep writing to the renamed file rather than lose the log.
            }
        }
        state.fileSize += line.size();
    } else {
        line = fmt::format("tsubaro-service: {}\n", text);
    }
    std::fflush(stderr);
    // A partial write continues where it stopped.
    for (size_t done = 0; done < line.size();) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n <= 0 && errno != EINTR) break;
        if (n > 0) done += static_cast<size_t>(n);
    }
}

void ReportDropped(State& state, Level level, KindState& kind) {
    if (kind.dropped == 0) return;
    Emit(state, level,
         fmt::format("({} similar lines dropped; the last: {})", kind.dropped, kind.lastDropped));
    kind.dropped = 0;
    kind.lastDropped.clear();
}

}  // namespace

void Configure(const Settings& settings) {
    State& state = Get();
    std::lock_guard lock(state.mutex);
    state.settings = settings;
    const std::string& target = settings.target;
    if (target == "journal" || (target.empty() && StderrIsJournal())) {
        state.sink = Sink::Journal;
    } else if (target.empty() || target == "stderr") {
        state.sink = Sink::Stderr;
    } else {
        // Opened before the sink changes: if this throws, the earlier sink stays.
        OpenFile(state);
        state.sink = Sink::File;
    }
}

void Write(Level level, std::string_view kind, std::string_view text) {
    State& state = Get();
    std::lock_guard lock(state.mutex);
    // Kinds are fixed texts, so the map stays small; the bound is only a guard.
    if (state.kinds.size() > 1024) state.kinds.clear();
    KindState& k = state.kinds[std::string(kind)];
    const auto now = std::chrono::steady_clock::now();
    if (k.lines == 0 || now - k.windowStart >= state.settings.window) {
        ReportDropped(state, level, k);
        k.windowStart = now;
        k.lines = 0;
    }
    if (k.lines >= state.settings.burst) {
        ++k.dropped;
        k.lastDropped.assign(text.substr(0, 400));
        return;
    }
    ++k.lines;
    Emit(state, level, text);
}

void Flush() {
    State& state = Get();
    std::lock_guard lock(state.mutex);
    // The dropped lines' own level is not kept, so the report goes out as a warning.
    for (auto& [name, kind] : state.kinds) ReportDropped(state, Level::Warning, kind);
}

bool ToFile() {
    State& state = Get();
    std::lock_guard lock(state.mutex);
    return state.sink == Sink::File;
}

}  // namespace tsubaro::service::log
