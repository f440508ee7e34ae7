/*
 * Sends each log entry to the console, an open file and the live captures. One shared state behind
 * one mutex holds all three, so entries from several threads come out whole and in the same order
 * in each sink.
 */
#include "engine/core/Debug.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace engine {

namespace {
struct LogState {
    std::mutex mutex;
    bool console = true;
    LogLevel consoleLeast = LogLevel::Log;
    std::FILE* file = nullptr;
    std::string fileError;  // the first failed write to the file
    std::vector<Debug::Capture*> captures;
};
// Made on first use, so logging works even from another file's static initializers.
LogState& State() {
    static LogState s;
    return s;
}
const char* Prefix(LogLevel l) {
    switch (l) {
        case LogLevel::Warning:
            return "warning: ";
        case LogLevel::Error:
            return "error: ";
        default:
            return "";
    }
}
}  // namespace

void Debug::Log(const std::string& t) {
    Write(LogLevel::Log, t);
}
void Debug::LogWarning(const std::string& t) {
    Write(LogLevel::Warning, t);
}
void Debug::LogError(const std::string& t) {
    Write(LogLevel::Error, t);
}

void Debug::Write(LogLevel level, const std::string& text) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Levels compare in the order they are declared: with Warning as the least, warnings and
    // errors show and plain entries do not.
    if (s.console && level >= s.consoleLeast)
        std::fprintf(stderr, "%s%s\n", Prefix(level), text.c_str());
    if (s.file) {
        // Flushed after each entry, so a full disk shows up here and the file is current if the
        // program dies.
        const bool ok = std::fprintf(s.file, "%s%s\n", Prefix(level), text.c_str()) >= 0 &&
                        std::fflush(s.file) == 0;
        if (!ok && s.fileError.empty()) s.fileError = std::strerror(errno);
    }
    for (Capture* c : s.captures) c->m_entries.push_back({level, text});
}

void Debug::SetConsole(bool on) {
    std::lock_guard lock(State().mutex);
    State().console = on;
}

void Debug::SetConsoleLevel(LogLevel least) {
    std::lock_guard lock(State().mutex);
    State().consoleLeast = least;
}

bool Debug::OpenFile(const std::string& path) {
    std::lock_guard lock(State().mutex);
    if (State().file) std::fclose(State().file);
    State().file = std::fopen(path.c_str(), "a");
    State().fileError.clear();
    return State().file != nullptr;
}

bool Debug::CloseFile(std::string* error) {
    std::lock_guard lock(State().mutex);
    LogState& s = State();
    // Closing writes out what is still buffered and can fail too; an earlier error is kept, as it
    // is nearer the cause.
    if (s.file && std::fclose(s.file) != 0 && s.fileError.empty())
        s.fileError = std::strerror(errno);
    s.file = nullptr;
    if (error) *error = s.fileError;
    const bool ok = s.fileError.empty();
    s.fileError.clear();
    return ok;
}

Debug::Capture::Capture() {
    std::lock_guard lock(State().mutex);
    // The list holds this object's address, which is why a capture cannot be copied.
    State().captures.push_back(this);
}

Debug::Capture::~Capture() {
    std::lock_guard lock(State().mutex);
    auto& v = State().captures;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// The whole text must match, not a part of it.
bool Debug::Capture::Contains(const std::string& text, LogLevel level) const {
    for (auto& e : m_entries)
        if (e.level == level && e.text == text) return true;
    return false;
}

int Debug::Capture::Count(const std::string& text) const {
    int n = 0;
    for (auto& e : m_entries)
        if (e.text == text) ++n;
    return n;
}

}  // namespace engine
