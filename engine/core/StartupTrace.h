#pragma once

namespace engine {

// Marks on the way from launch to the first presented frame, for the start-up benchmark.
// With TSUBARO_STARTUP_TRACE set, each mark is one line on standard error:
// "tsubaro-startup: <label> <wall clock in microseconds since the epoch>"; the launcher
// takes its own clock before the launch and subtracts. TSUBARO_STARTUP_TRACE=quit also ends
// a window run after its first presented frame. Unset, a mark costs one test of a flag.
class StartupTrace {
public:
    static bool on();
    static bool quitAfterFirstFrame();
    static void Mark(const char* label);
};

}  // namespace engine
