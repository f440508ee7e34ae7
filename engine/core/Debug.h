#pragma once
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class LogLevel { Log, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;  // rich-text tags kept as written
};

// The debug log. Sinks: the console (standard error), an optional file, and captures.
class Debug {
public:
    static void Log(const std::string& text);
    static void LogWarning(const std::string& text);
    static void LogError(const std::string& text);
    static void Write(LogLevel level, const std::string& text);

    static void SetConsole(bool on);
    // The least level the console shows (the file and captures get every entry).
    static void SetConsoleLevel(LogLevel least);
    static bool OpenFile(const std::string& path);
    // False when an entry could not be written to the file (a full disk); `error` says why.
    static bool CloseFile(std::string* error = nullptr);

    // Keeps every entry written while it lives; tests read it.
    class Capture {
    public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;
        const std::vector<LogEntry>& entries() const { return m_entries; }
        bool Contains(const std::string& text, LogLevel level) const;
        int Count(const std::string& text) const;
        void Clear() { m_entries.clear(); }

    private:
        friend class Debug;
        std::vector<LogEntry> m_entries;
    };
};

}  // namespace engine
