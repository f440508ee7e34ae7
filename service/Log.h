#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// The service's log: standard error, the journal (standard error with syslog priorities), or a
// file of its own that is rotated by size. Repeated lines of one kind are rate-limited, so a
// flood of hostile connections cannot fill the disk.
namespace tsubaro::service::log {

enum class Level { Error = 3, Warning = 4, Info = 6 };

struct Settings {
    // "" picks the journal when standard error is the journal's stream, else "stderr";
    // "journal", "stderr", or the path of a file.
    std::string target;
    uint64_t maxBytes = 10u << 20;  // a file is moved to FILE.1 past this size
    unsigned burst = 20;            // lines of one kind per window; the rest are counted
    std::chrono::milliseconds window = std::chrono::seconds(10);
};

// Throws std::runtime_error when the file cannot be opened.
void Configure(const Settings& settings);

// `kind` groups lines for the rate limit: a fixed text, never one a client chose.
void Write(Level level, std::string_view kind, std::string_view text);

// Reports the lines still being dropped.
void Flush();

bool ToFile();

}  // namespace tsubaro::service::log
