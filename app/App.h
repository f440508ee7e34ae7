#pragma once
#include <memory>

#include "app/AppOptions.h"

namespace engine {
class Engine;
}

namespace app {

// Loads every data asset once; false, with one line per fault on standard error, when any
// is missing or damaged.
bool CheckDataAssets(const AppOptions& options);

// --trace's file: false, said on standard error, when it cannot be opened or fully written.
bool OpenTraceFile(const AppOptions& options);
bool CloseTraceFile(const AppOptions& options);

// Both return the process exit code.
int RunWindow(const AppOptions& options);
int RunHeadless(const AppOptions& options);
// --verify-run: one JSON line on standard output; 0 when the recording replayed, else 1.
int VerifyRun(const AppOptions& options);
// --verify-runs: recordings on standard input, each as its length (4 bytes, little-endian) and
// its bytes; for each, its number (from 1) and a space, then the line --verify-run prints for it
// alone. 0 at the end of the input.
int VerifyRuns(const AppOptions& options);
// --replay --headless: the summary of each recorded duel, as the recorded run printed it.
int ReplayHeadless(const AppOptions& options);
// Records the session's duels into --record's file, if given; false (said) when it cannot.
bool StartRecording(engine::Engine& engine, const AppOptions& options);
// 1 when --record's file could not be written, else 0.
int FinishRecording(engine::Engine& engine, const AppOptions& options);

// The engine of a run: seeded, with its settings store and every scene registered. The
// caller chooses the backends, then starts the first scene.
std::unique_ptr<engine::Engine> MakeEngine(const AppOptions& options);
void StartFirstScene(engine::Engine& engine);
// The exit code of a --scene that names no scene Boot can move on to (said on standard
// error), or -1 when it is fine. Asked before any window or engine of the run is made.
int CheckSceneOption(const AppOptions& options);

}  // namespace app
