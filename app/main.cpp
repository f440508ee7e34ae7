/*
 * Turns the command line into one run and its exit code. Run settles the options, the folders and
 * the log file in that order, then hands over to a single mode, whose result becomes the code. An
 * unusable --data-dir or log file ends with 2, missing data files with 1, and main turns anything
 * thrown into 1.
 */
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "app/App.h"
#include "engine/core/DataFolders.h"
#include "engine/core/Debug.h"
#include "engine/core/StartupTrace.h"

namespace {

// A --data-dir that cannot hold the store is the player's typo: saying so beats a run whose
// scores vanish with it.
std::string DataDirProblem(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) return "is not a folder";
    fs::create_directories(dir, ec);
    // A folder that already exists is no error: create_directories returns false but leaves ec
    // clear.
    if (ec) return "cannot be created: " + ec.message();
    // Making files in a folder takes both write and search permission, so either one missing
    // counts as read-only.
    if (access(dir.c_str(), W_OK | X_OK) != 0) return "is read-only";
    return {};
}

int Run(int argc, char** argv) {
    app::AppOptions options;
    // Zero or more ends the run here with that code, 0 included; a negative value means carry on.
    if (int code = app::ParseCommandLine(argc, argv, options); code >= 0) return code;
    if (int code = app::CheckSceneOption(options); code >= 0) return code;
    if (!options.dataDir.empty())
        if (std::string problem = DataDirProblem(options.dataDir); !problem.empty()) {
            std::fprintf(stderr, "tsubaro: --data-dir %s %s\n", options.dataDir.c_str(),
                         problem.c_str());
            return 2;
        }
    if (!options.logFile.empty() && !engine::Debug::OpenFile(options.logFile)) {
        std::fprintf(stderr, "tsubaro: error: cannot open the log file %s\n",
                     options.logFile.c_str());
        return 2;
    }
    engine::UsePlayerFolder(options.dataDir);
    if (!options.dataRoot.empty()) engine::UseDataRoot(options.dataRoot);
    // The two verify modes skip this check, so they start even where no data root is found.
    if (std::string where;
        options.verifyRun.empty() && !options.verifyRuns && !engine::DataRootFound(&where)) {
        std::fprintf(stderr,
                     "tsubaro: error: the game's data files are not installed: no config/game.json "
                     "in %s (--data-root or TSUBARO_DATA_ROOT names another folder)\n",
                     where.c_str());
        return 1;
    }
    // Stays 1 when CheckDataAssets returns false, since no mode then runs to replace it.
    int code = 1;
    engine::StartupTrace::Mark("options read");
    if (!options.verifyRun.empty())
        code = app::VerifyRun(options);
    else if (options.verifyRuns)
        code = app::VerifyRuns(options);
    else if (app::CheckDataAssets(options))
        code = !options.headless         ? app::RunWindow(options)
               : !options.replay.empty() ? app::ReplayHeadless(options)
                                         : app::RunHeadless(options);
    std::string why;
    if (!options.logFile.empty() && !engine::Debug::CloseFile(&why)) {
        std::fprintf(stderr, "tsubaro: error: the log file %s could not be written: %s\n",
                     options.logFile.c_str(), why.c_str());
        // A log that fails to close spoils only a successful run: 0 becomes 1, while 2 stays 2.
        if (code == 0) code = 1;
    }
    return code;
}

}  // namespace

// Nothing thrown gets past here: a failure ends the run with its own line and exit code 1.
int main(int argc, char** argv) {
    engine::StartupTrace::Mark("main");
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tsubaro: error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "tsubaro: error: an unknown failure\n");
    }
    return 1;
}
