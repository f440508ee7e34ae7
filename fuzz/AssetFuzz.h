#pragma once

#include "FuzzInput.h"
#include "engine/core/Debug.h"

// The loaders warn through the engine log; a fuzzer would spend its time printing.
inline void QuietLog() {
    static const bool quiet = [] {
        engine::Debug::SetConsole(false);
        return true;
    }();
    (void)quiet;
}
