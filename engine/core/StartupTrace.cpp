/*
 * Reads one environment variable to decide whether start-up marks are printed and whether the run
 * may end early.
 */
#include "engine/core/StartupTrace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {
const char* Setting() {
    // Read once, on the first call; a later change to the environment has no effect. An empty
    // value counts as unset.
    static const char* value = [] {
        const char* v = std::getenv("TSUBARO_STARTUP_TRACE");
        return v && *v ? v : nullptr;
    }();
    return value;
}
}  // namespace

bool StartupTrace::on() {
    return Setting() != nullptr;
}

bool StartupTrace::quitAfterFirstFrame() {
    // on() comes first because strcmp must not be given a null pointer.
    return on() && std::strcmp(Setting(), "quit") == 0;
}

void StartupTrace::Mark(const char* label) {
    if (!on()) return;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::fprintf(
        stderr, "tsubaro-startup: %s %lld\n", label,
        static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
}

}  // namespace engine
