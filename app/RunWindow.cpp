#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/App.h"
#include "app/Replay.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/StartupTrace.h"
#include "engine/device/Haptics.h"
#include "engine/device/UrlOpener.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/SdlWindow.h"
#include "engine/platform/WindowInput.h"
#include "engine/render/Renderer.h"
#include "engine/render/SdlRenderBackend.h"
#include "engine/render/SpriteSheets.h"
#include "online/seasons/SeasonNumberWait.h"
#include "scenes/Scenes.h"
#include "scenes/art/Atlas.h"
#include "scenes/autoplay/DemoPlay.h"

namespace app {

using Velmora::Tsubaro::art::Atlas;

int RunWindow(const AppOptions& options) {
    engine::StartupTrace::Mark("data checked");
    engine::WindowOptions windowOptions;
    windowOptions.width = options.windowWidth;
    windowOptions.height = options.windowHeight;
    // A replay is shown on a window the size of the screen it was played on.
    std::vector<Velmora_Utils::RunRecording> replayed;
    if (!options.replay.empty()) {
        std::string error;
        if (!ReadRecordings(options.replay, replayed, error)) {
            std::fprintf(stderr, "tsubaro: error: %s\n", error.c_str());
            return 1;
        }
        if (const engine::Vec2 s = RecordedScreen(replayed); s.x > 0) {
            windowOptions.width = static_cast<int>(s.x);
            windowOptions.height = static_cast<int>(s.y);
        }
    }
    // Unpaced frames are drawn as fast as they can be: the display's refresh must not hold them.
    windowOptions.vsync = !options.unpaced;
    // A window paints the art on its first frame: kept on disk, later starts read it back.
    // The first scenes' sheets are read (or painted) while the display opens, which is mostly
    // waiting on the display server.
    Atlas::KeepPaintedIn(Atlas::UserCacheFolder());
    std::thread artAhead;
    if (engine::DisplayNamed() || std::getenv("SDL_VIDEODRIVER"))
        artAhead = std::thread([scene = options.scene] {
            // Only a head start: a failure (out of memory) must not end the run, and a sheet
            // left half read is dropped, for the first frame to build again.
            try {
                scenes::ReadyFirstArt(scene);
            } catch (...) {
                engine::SpriteSheets::Unload();
            }
        });
    std::string why;
    bool displayFound = false;
    std::unique_ptr<engine::SdlWindow> window =
        engine::SdlWindow::Open(windowOptions, why, &displayFound);
    if (artAhead.joinable()) artAhead.join();
    if (!window) {
        // Nothing is drawn after all: the sheets go back to sizes only, and nothing is kept.
        engine::SpriteSheets::Unload();
        Atlas::KeepPaintedIn("");
    }
    if (!window && displayFound) {
        std::fprintf(stderr, "tsubaro: the display refused the window: %s\n", why.c_str());
        return 1;
    }
    if (!window && !options.replay.empty()) {
        std::fprintf(stderr, "tsubaro: no display found; replaying headless\n");
        return ReplayHeadless(options);
    }
    if (!window) {
        AppOptions headless = options;
        if (headless.autoplay.empty()) headless.autoplay = "human";
        std::fprintf(stderr, "tsubaro: no display found; running headless autoplay (%s)\n",
                     headless.autoplay.c_str());
        return RunHeadless(headless);
    }
    engine::StartupTrace::Mark("window open");
    if (!options.replay.empty()) {
        engine::Debug::SetConsoleLevel(engine::LogLevel::Warning);
        return ReplayInWindow(options, *window, replayed);
    }
    // A trace that cannot be written is the command line's fault: said before the run starts.
    if (!OpenTraceFile(options)) return 2;
    if (!options.audioWav.empty())
        std::fprintf(stderr, "tsubaro: --audio-wav is for headless runs; ignored\n");
    engine::Debug::Log("Window: " + window->rendererName() + " renderer (" +
                       window->rendererReason() + ")" +
                       (window->vsync() ? " with vsync" : " without vsync"));
    // The console shows what needs a look; the whole debug log goes to --log-file.
    engine::Debug::SetConsoleLevel(engine::LogLevel::Warning);

    int exitCode = 0;
    {
        Velmora::Tsubaro::SeasonNumberWait::s_drawWhileWaiting = true;
        std::unique_ptr<engine::Engine> eng = MakeEngine(options);
        engine::StartupTrace::Mark("engine made");
        if (!StartRecording(*eng, options)) return 2;
        eng->GetService<engine::AudioSystem>().OpenDevice();
        engine::StartupTrace::Mark("audio open");
        eng->GetService<engine::UrlOpener>().UseSystem();
        engine::StartupTrace::Mark("devices ready");
        engine::Renderer::Of(*eng).UseBackend<engine::SdlRenderBackend>(window->renderer());
        engine::WindowInput input(*eng);
        input.onEscape =
            nullptr;  // the game's own: the menu fades out and quits, the duel ignores it
        StartFirstScene(*eng);
        engine::StartupTrace::Mark("first scene loaded");
        // In a window the autoplayer is a demonstration: it plays through the same touches.
        // --runs and --max-turns hold here too: the demonstration stops replaying after its
        // runs and leaves the game-over screen to the player.
        std::unique_ptr<tsubaro::DemoPlay> player;
        if (!options.autoplay.empty())
            player = std::make_unique<tsubaro::DemoPlay>(
                *eng, *tsubaro::Autoplayer::ParseMode(options.autoplay), options.seed, options.runs,
                options.maxTurns);

        engine::FramePacer pacer(60);
        double dt = pacer.Tick();
        std::vector<SDL_Event> events;
        while (!eng->stopped()) {
            events.clear();
            for (SDL_Event e; SDL_PollEvent(&e);) events.push_back(e);
            if (options.unpaced) dt = eng->config().fixedDeltaTime;
            engine::StepWindowFrame(
                *eng, input,
                {window->windowSize(), window->outputSize(), events, static_cast<float>(dt)},
                [&player] {
                    if (player) player->BeforeFrame();
                });
            if (!options.screenshot.empty() && eng->frameCount() == options.screenshotFrame) {
                std::string error;
                if (engine::SaveRendererPng(window->renderer(), options.screenshot, error)) {
                    std::printf("tsubaro: saved frame %d to %s\n", options.screenshotFrame,
                                options.screenshot.c_str());
                } else {
                    std::fprintf(stderr, "tsubaro: cannot save %s: %s\n",
                                 options.screenshot.c_str(), error.c_str());
                    exitCode = 1;
                }
                if (options.quitAfterScreenshot) eng->Quit();
            }
            if (eng->frameCount() <= 2) engine::StartupTrace::Mark("frame stepped");
            window->Present();
            if (eng->frameCount() <= 2) engine::StartupTrace::Mark("frame presented");
            if (eng->frameCount() == 2) {
                // The splash is up: only now are game controllers sought (nothing vibrates
                // before), so their search does not hold the first frames back.
                eng->GetService<engine::Haptics>().UseDesktop();
                if (engine::StartupTrace::quitAfterFirstFrame()) eng->Quit();
            }
            if (!options.unpaced) dt = pacer.Tick();
        }
        // The backend's textures belong to the window's renderer: they go first.
        engine::Renderer::Of(*eng).SetBackend(nullptr);
        if (FinishRecording(*eng, options) != 0) exitCode = 1;
    }
    if (!CloseTraceFile(options)) exitCode = 1;
    return exitCode;
}

}  // namespace app
