/*
 * Opens an SDL window, picks an accelerated or a software renderer for it, and saves the drawn
 * picture as a PNG. Open checks the environment, sets SDL's hints, starts the video subsystem,
 * then makes the window and its renderer; a step that fails fills `error` and returns null. Once
 * the subsystem is up, a partly built SdlWindow owns whatever exists so far, so an early return
 * cleans up through the destructor.
 */
#include "engine/platform/SdlWindow.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/StartupTrace.h"

namespace engine {

bool DisplayNamed() {
    auto named = [](const char* var) {
        const char* v = std::getenv(var);
        // A variable set to an empty string counts as unset.
        return v && *v;
    };
    return named("DISPLAY") || named("WAYLAND_DISPLAY");
}

// Looks for known names anywhere in the string, case-sensitively, so "llvmpipe (LLVM ...)"
// matches. An empty string matches none and gives false.
bool SoftwareRasteriser(const std::string& glRenderer) {
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer",
                             "Software Renderer", "SwiftShader", "Microsoft Basic Render"})
        if (glRenderer.find(name) != std::string::npos) return true;
    return false;
}

namespace {

// False when the kernel knows of no graphics device: OpenGL could only be a software
// rasteriser, and trying it would load its libraries and threads for nothing.
bool GpuDevicePresent() {
#ifdef __linux__
    // With an error_code, a missing /dev/dri gives an empty loop instead of an exception, and the
    // answer is false.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        // Device nodes are named like "renderD128" and "card0"; other entries, such as the by-path
        // directory, do not count.
        if (name.starts_with("renderD") || name.starts_with("card")) return true;
    }
    return false;
#else
    // No probe elsewhere: Open then relies on the OpenGL renderer string alone.
    return true;
#endif
}

// The GL_RENDERER string of the current OpenGL context (empty when there is none).
std::string GlRendererName() {
    using GetString = const unsigned char* (*)(unsigned int);
    // Looked up through SDL at run time, so no OpenGL header is needed here.
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get ? get(0x1F01) : nullptr;  // GL_RENDERER
    return name ? reinterpret_cast<const char*>(name) : "";
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowOptions& options, std::string& error,
                                           bool* displayFound) {
    // Written before the first return, so the caller's flag has a value on every path.
    if (displayFound) *displayFound = false;
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const bool driverChosen = chosen && *chosen;
    if (!DisplayNamed() && !driverChosen) {
        error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    // Only the display servers named; SDL would otherwise settle for a window nobody sees.
    if (!driverChosen)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, std::getenv("WAYLAND_DISPLAY") ? "wayland,x11" : "x11");
    // The mouse and touches are handled apart: neither should pose as the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The software renderer presents straight to the window, not through an OpenGL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = SDL_GetError();
        // No SdlWindow exists yet to clean up. SDL is shut down only if no other subsystem is in
        // use, and after the error text has been copied.
        if (SDL_WasInit(0) == 0) SDL_Quit();
        return nullptr;
    }
    StartupTrace::Mark("video up");
    // From here on the object holds the subsystem, and each `return nullptr` below releases it.
    // The constructor is private, which rules out make_unique.
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // These drivers show nothing on a screen, so they count as no display unless SDL_VIDEODRIVER
    // asked for one.
    if (!driverChosen && (driver == "offscreen" || driver == "dummy")) {
        error = "no display answers (SDL found only its " + driver + " driver)";
        return nullptr;
    }
    // Set before the window is made: a later failure returns null with displayFound true, which is
    // how the caller tells the two cases apart.
    if (displayFound) *displayFound = true;
    w->m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, options.width, options.height,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->m_window) {
        error = SDL_GetError();
        return nullptr;  // the destructor leaves the subsystem
    }
    StartupTrace::Mark("window made");
    std::string choice = options.renderer;
    if (const char* own = std::getenv("TSUBARO_RENDERER"); own && *own) choice = own;
    if (choice != "auto" && choice != "gpu" && choice != "software") {
        w->m_rendererReason = "TSUBARO_RENDERER=" + choice + " is not auto, gpu or software; ";
        choice = "auto";
    }
    Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (options.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
    // Only "auto" trusts the device probe; "gpu" tries an accelerated renderer regardless.
    const bool noGpu = choice == "auto" && !GpuDevicePresent();
    if (choice != "software" && !noGpu) w->m_renderer = SDL_CreateRenderer(w->m_window, -1, flags);
    // The branches append to the reason, so a notice about an unknown choice stays in front. This
    // case must come first: no renderer was tried, and the last branch would report an SDL error
    // unrelated to one.
    if (noGpu) {
        w->m_rendererReason += "no graphics device under /dev/dri";
    } else if (w->m_renderer && choice == "auto") {
        SDL_RendererInfo info;
        // SDL's OpenGL renderers have names starting with "opengl", such as "opengles2". Others
        // have no OpenGL context to ask, so they are kept as they are.
        const bool gl = SDL_GetRendererInfo(w->m_renderer, &info) == 0 &&
                        std::string(info.name).starts_with("opengl");
        const std::string gpu = gl ? GlRendererName() : "";
        if (gl && SoftwareRasteriser(gpu)) {
            // A window can have only one renderer, so this one must go before the software one is
            // made. The null pointer is what leads to that fallback below.
            SDL_DestroyRenderer(w->m_renderer);
            w->m_renderer = nullptr;
            w->m_rendererReason += "OpenGL here is " + gpu + ", a software rasteriser";
        } else {
            w->m_rendererReason += gl ? "OpenGL here is " + gpu : "an accelerated renderer";
        }
    } else if (w->m_renderer) {
        w->m_rendererReason += "asked for a GPU";
    } else if (choice == "software") {
        w->m_rendererReason += "asked for software";
    } else {
        w->m_rendererReason += std::string("no accelerated renderer: ") + SDL_GetError();
    }
    // Meets every path without a renderer so far: software asked for, no device, a software
    // rasteriser dropped, or an accelerated renderer that could not be made.
    if (!w->m_renderer) w->m_renderer = SDL_CreateRenderer(w->m_window, -1, SDL_RENDERER_SOFTWARE);
    if (!w->m_renderer) {
        error = SDL_GetError();
        return nullptr;
    }
    // Asked again here because the software fallback is created without the vsync flag.
    SDL_RenderSetVSync(w->m_renderer, options.vsync ? 1 : 0);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(w->m_renderer, &info) == 0) {
        w->m_rendererName = info.name;
        // Read back from SDL, so vsync() tells what the renderer reports, which may differ from
        // what the options asked for.
        w->m_vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }
    return w;
}

// Also runs on a partly built window, hence the null checks. The renderer goes before the window
// it draws to. SDL counts the uses of a subsystem, so quitting it here leaves other users' hold
// intact.
SdlWindow::~SdlWindow() {
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (SDL_WasInit(0) == 0) SDL_Quit();  // also lets go of what SDL holds besides subsystems
}

Vec2 SdlWindow::windowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 SdlWindow::outputSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m_renderer, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void SdlWindow::Present() {
    SDL_RenderPresent(m_renderer);
}

bool SaveRendererPng(SDL_Renderer* renderer, const std::string& path, std::string& error) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) {
        error = SDL_GetError();
        return false;
    }
    // RGBA32 means the bytes R, G, B, A in memory order on any processor; the surface and the
    // read-back below must use the same format. The surface's own pitch is passed too, as rows may
    // be padded.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        error = SDL_GetError();
        return false;
    }
    bool ok =
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0;
    if (!ok) error = SDL_GetError();
    if (ok && IMG_SavePNG(s, path.c_str()) != 0) {
        error = IMG_GetError();
        ok = false;
    }
    // Reached whether reading and saving worked or not, so the surface is freed either way.
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace engine
