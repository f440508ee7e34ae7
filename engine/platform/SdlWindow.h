#pragma once
#include <memory>
#include <string>

#include "engine/core/Math.h"

struct SDL_Window;
struct SDL_Renderer;

namespace engine {

struct WindowOptions {
    std::string title = "Tsubaro";
    int width = 540, height = 960;  // window pixels; portrait unless asked otherwise
    bool vsync = true;
    // "auto" (a GPU when the machine has one, else the software renderer), "gpu" or
    // "software"; $TSUBARO_RENDERER, when set, overrides it.
    std::string renderer = "auto";
};

// True when a display server is named in the environment (X11 or Wayland).
// SDL_VIDEODRIVER, when set, is taken as asked for, with or without one.
bool DisplayNamed();

// True when an OpenGL renderer string names a rasteriser that runs on the processor.
bool SoftwareRasteriser(const std::string& glRenderer);

// A resizable window with an SDL renderer. An accelerated renderer whose OpenGL is a software
// rasteriser (llvmpipe and its kin) costs several times what SDL's own software renderer costs
// when that presents straight to the window, so "auto" takes the accelerated renderer only
// on a real GPU. Owns SDL's video subsystem while it lives.
class SdlWindow {
public:
    // Null, with the reason, when there is no display or no window can be made.
    // `displayFound` tells a display that refused the window from no display at all.
    static std::unique_ptr<SdlWindow> Open(const WindowOptions& options, std::string& error,
                                           bool* displayFound = nullptr);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Window* window() const { return m_window; }
    SDL_Renderer* renderer() const { return m_renderer; }
    const std::string& rendererName() const { return m_rendererName; }
    const std::string& rendererReason() const { return m_rendererReason; }  // why this one
    bool vsync() const { return m_vsync; }
    Vec2 windowSize() const;  // what mouse events are measured in
    Vec2 outputSize() const;  // what the renderer draws in (larger on high-density screens)

    void Present();

private:
    SdlWindow() = default;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    std::string m_rendererName, m_rendererReason;
    bool m_vsync = false;
};

// Writes what the renderer has drawn so far (before it is presented) as a PNG.
bool SaveRendererPng(SDL_Renderer* renderer, const std::string& path, std::string& error);

}  // namespace engine
