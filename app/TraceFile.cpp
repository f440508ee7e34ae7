/*
 * Opens the run's trace file and later closes it; without a trace path both calls succeed at once,
 * and a failure is printed to stderr with the path and returned as false.
 */
#include <cstdio>
#include <string>

#include "app/App.h"
#include "framework/trace/RunTrace.h"

namespace app {

bool OpenTraceFile(const AppOptions& options) {
    if (options.trace.empty() || Velmora_Utils::RunTrace::Open(options.trace)) return true;
    std::fprintf(stderr, "tsubaro: error: cannot write the trace file %s\n", options.trace.c_str());
    return false;
}

bool CloseTraceFile(const AppOptions& options) {
    std::string why;
    if (options.trace.empty() || Velmora_Utils::RunTrace::Close(&why)) return true;
    std::fprintf(stderr, "tsubaro: error: the trace file %s could not be written: %s\n",
                 options.trace.c_str(), why.c_str());
    return false;
}

}  // namespace app
