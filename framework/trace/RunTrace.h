#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace Velmora_Utils {

// The run trace: JSON Lines, one object per game event, each with "frame" and "ev" first and
// then the event's fields in the order given. Used to tune difficulty and to reproduce bugs.
// When no file is open every call is one branch, so the game can leave its calls in place.
class RunTrace {
public:
    static bool Open(const std::string& path);
    // False when a line could not be written (a full disk); `error` says why.
    static bool Close(std::string* error = nullptr);
    static bool enabled() { return s_file != nullptr; }

    // Builds one line; written when it goes out of scope.
    class Line {
    public:
        Line(std::string_view ev);
        ~Line();
        Line(const Line&) = delete;
        Line& operator=(const Line&) = delete;
        Line& Int(std::string_view key, std::int64_t v);
        Line& Float(std::string_view key, float v);
        Line& Bool(std::string_view key, bool v);
        Line& Str(std::string_view key, std::string_view v);

    private:
        void Key(std::string_view key);
        std::string m_text;
    };

    // Frames are counted by the engine; a trace written outside a run says frame 0.
    static std::int64_t CurrentFrame();

private:
    static inline std::FILE* s_file = nullptr;
    static inline std::string s_error;
};

}  // namespace Velmora_Utils
