#include <cstdio>

#include "app/App.h"
#include "engine/core/Debug.h"
#include "engine/platform/SdlWindow.h"

int main(int argc, char** argv) {
    app::AppOptions options;
    if (int code = app::ParseCommandLine(argc, argv, options); code >= 0) return code;
    if (!options.logFile.empty() && !engine::Debug::OpenFile(options.logFile)) {
        std::fprintf(stderr, "error: cannot open log file %s\n", options.logFile.c_str());
        return 2;
    }
    if (options.headless) return app::RunHeadless(options);
    return app::RunWindow(options);
}
