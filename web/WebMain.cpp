// The browser build's program. The page passes the command line (its address's query, as
// flags) to main; the frame loop is the browser's: one engine step per animation frame, so
// nothing here ever blocks the page. A headless run (--headless) runs to its end in one go, as
// on the desktop, and leaves its files in the in-memory file system for the page to read.
#include <SDL.h>
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/App.h"
#include "duel/TimeController.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/DataFolders.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/device/Haptics.h"
#include "engine/device/UrlOpener.h"
#include "engine/device/web/BrowserHaptics.h"
#include "engine/platform/SdlWindow.h"
#include "engine/platform/WindowInput.h"
#include "engine/render/Renderer.h"
#include "engine/render/SdlRenderBackend.h"
#include "engine/storage/web/BrowserStore.h"
#include "framework/trace/RunTrace.h"
#include "frontend/SplashTitle.h"
#include "online/seasons/SeasonNumberWait.h"
#include "scenes/autoplay/Autoplayer.h"
#include "scenes/autoplay/DemoPlay.h"

namespace {

// Where the page's files are: the data package's folders and the IndexedDB-backed store.
constexpr const char* kDataRoot = "/share/tsubaro";
constexpr const char* kFonts = "/fonts";
constexpr const char* kStore = "/store";

struct Run {
    app::AppOptions options;
    std::unique_ptr<engine::SdlWindow> window;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::WindowInput> input;
    std::unique_ptr<tsubaro::DemoPlay> player;
    // The autoplayer's touches handed to the page, which gives them back as the browser's own.
    std::unique_ptr<tsubaro::Autoplayer> handPlayer;
    double last = 0;  // ms, the previous frame's start
    double from = 0;  // ms, where the step being run begins counting: its dt is since then
    bool started = false;
    bool shown = false;  // a frame has been presented
};
Run* g_run = nullptr;

// The page learns how the program ended (tests wait for it).
EM_JS(void, ReportExit, (int code), {
    Module.tsubaroExit = code;
    if (Module.onTsubaroExit) Module.onTsubaroExit(code);
});

// The page (and its tests) see which scene is up and how many frames have passed.
EM_JS(void, ReportScene, (const char* name), {
    Module.tsubaroScene = UTF8ToString(name);
    Module.tsubaroScenes = (Module.tsubaroScenes || []).concat([Module.tsubaroScene]);
});
EM_JS(void, ReportFrame, (double frame), { Module.tsubaroFrame = frame; });
// The canvas holds a picture now: the page puts its own splash away.
EM_JS(void, ReportFirstFrame, (), {
    if (Module.onTsubaroFirstFrame) Module.onTsubaroFirstFrame();
});

// A page that defines tsubaroTouch(kind, x, y) (a test driving real touches) is handed the
// autoplayer's presses: kind 0 down, 1 move, 2 up; x and y in fractions of the canvas.
// The formatter reads JavaScript's === as C++ and splits it.
// clang-format off
EM_JS(int, PageTakesTouches, (), { return typeof window.tsubaroTouch === "function" ? 1 : 0; });
// clang-format on
EM_JS(void, HandTouch, (int kind, double x, double y), { window.tsubaroTouch(kind, x, y); });

void Stop(int code) {
    emscripten_cancel_main_loop();
    if (g_run && g_run->engine) engine::Renderer::Of(*g_run->engine).SetBackend(nullptr);
    std::string why;
    // A headless run has closed its own files.
    if (g_run && !g_run->options.headless && !g_run->options.trace.empty() &&
        !Velmora_Utils::RunTrace::Close(&why)) {
        std::fprintf(stderr, "tsubaro: error: the trace file %s could not be written: %s\n",
                     g_run->options.trace.c_str(), why.c_str());
        code = code ? code : 1;
    }
    ReportExit(code);
}

int Start(Run& run) {
    const app::AppOptions& options = run.options;
    if (!app::CheckDataAssets(options)) return 1;
    if (options.headless) return app::RunHeadless(options);

    engine::WindowOptions windowOptions;
    windowOptions.width = options.windowWidth;
    windowOptions.height = options.windowHeight;
    std::string why;
    run.window = engine::SdlWindow::Open(windowOptions, why);
    if (!run.window) {
        std::fprintf(stderr, "tsubaro: the page's canvas gave no window: %s\n", why.c_str());
        return 1;
    }
    if (!options.trace.empty() && !Velmora_Utils::RunTrace::Open(options.trace)) {
        std::fprintf(stderr, "tsubaro: error: cannot write the trace file %s\n",
                     options.trace.c_str());
        return 2;
    }
    engine::Debug::Log("Window: " + run.window->rendererName() + " renderer (" +
                       run.window->rendererReason() + ")");
    engine::Debug::SetConsoleLevel(engine::LogLevel::Warning);
    Velmora::Tsubaro::SeasonNumberWait::s_drawWhileWaiting = true;
    // The page has shown the splash since it opened (the page's time starts at its opening), up
    // to where the step that starts the splash begins: that step's dt counts the rest.
    Velmora::Tsubaro::SplashTitle::s_shownBefore = [] {
        return static_cast<float>(g_run->from / 1000.0);
    };
    run.engine = app::MakeEngine(options);
    engine::Engine& eng = *run.engine;
    // Web Audio: the context opens now and plays once the page has had a touch (the page
    // resumes it then, as browsers require).
    eng.GetService<engine::AudioSystem>().OpenDevice();
    eng.GetService<engine::UrlOpener>().UseSystem();
    eng.GetService<engine::Haptics>().SetBackend(std::make_unique<engine::BrowserHaptics>());
    engine::Renderer::Of(eng).UseBackend<engine::SdlRenderBackend>(run.window->renderer());
    run.input = std::make_unique<engine::WindowInput>(eng);
    run.input->onEscape = nullptr;  // the game's own, as in a window
    eng.AddSceneLoaded(
        [](const engine::Scene& scene, engine::LoadSceneMode) { ReportScene(scene.name.c_str()); });
    app::StartFirstScene(eng);
    if (!options.autoplay.empty() && PageTakesTouches()) {
        run.handPlayer = std::make_unique<tsubaro::Autoplayer>(
            eng, *tsubaro::Autoplayer::ParseMode(options.autoplay), options.seed);
        engine::SdlWindow* window = run.window.get();
        run.handPlayer->hand = [window](tsubaro::Autoplayer::Press p, engine::Vec2 at) {
            const engine::Vec2 size = window->outputSize();
            HandTouch(static_cast<int>(p), at.x / size.x, at.y / size.y);
        };
    } else if (!options.autoplay.empty())
        run.player = std::make_unique<tsubaro::DemoPlay>(
            eng, *tsubaro::Autoplayer::ParseMode(options.autoplay), options.seed, options.runs,
            options.maxTurns);
    return -1;
}

void Frame() {
    Run& run = *g_run;
    if (!run.started) {
        // The store's folder loads from IndexedDB before anything opens it.
        if (!engine::StoreLoaded()) return;
        run.started = true;
        engine::SyncStoreAfterCommits();
        int code = -1;
        try {
            code = Start(run);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tsubaro: error: %s\n", e.what());
            code = 1;
        }
        if (code >= 0) Stop(code);
        run.last = emscripten_get_now();
        return;
    }
    engine::Engine& eng = *run.engine;
    const double now = emscripten_get_now();
    // A hidden tab gets no frames: the first one back is long, and the engine clamps it.
    double dt = (now - run.last) / 1000.0;
    run.from = run.last;
    run.last = now;
    if (run.options.unpaced) dt = eng.config().fixedDeltaTime;
    run.input->SetScreen(run.window->windowSize(), run.window->outputSize());
    run.input->PollEvents();
    engine::FitScreen(eng, run.window->outputSize());
    if (run.player) run.player->BeforeFrame();
    // The page's hand plays the duel only: the menus are the page's own taps.
    const bool capped = run.options.maxTurns > 0 &&
                        Velmora::Tsubaro::TimeController::m_rounds >= run.options.maxTurns;
    if (run.handPlayer && !capped && eng.activeScene().name != "MainMenu")
        run.handPlayer->BeforeFrame();
    eng.Step(static_cast<float>(dt));
    run.window->Present();
    if (!run.shown) {
        run.shown = true;
        ReportFirstFrame();
    }
    ReportFrame(static_cast<double>(eng.frameCount()));
    if (eng.stopped()) Stop(0);
}

}  // namespace

int main(int argc, char** argv) {
    static Run run;
    g_run = &run;
    if (int code = app::ParseCommandLine(argc, argv, run.options); code >= 0) {
        ReportExit(code);
        return code;
    }
    if (run.options.dataDir.empty()) run.options.dataDir = kStore;
    engine::UsePlayerFolder(run.options.dataDir);
    engine::UseDataRoot(kDataRoot);
    setenv("TSUBARO_FONT_DIR", kFonts, 1);
    // The page's canvas; WebGL is the browser's GPU path, whatever rasterises it.
    setenv("SDL_VIDEODRIVER", "emscripten", 1);
    setenv("TSUBARO_RENDERER", "gpu", 1);
    engine::MountBrowserStore(run.options.dataDir);
    // 0: the browser's animation frames; the runtime lives on after main returns.
    emscripten_set_main_loop(Frame, 0, 0);
    return 0;
}
