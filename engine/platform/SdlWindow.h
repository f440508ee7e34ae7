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
};

// True when a display server is named in the environment (X11 or Wayland).
// SDL_VIDEODRIVER, when set, is taken as asked for, with or without one.
bool DisplayNamed();

// A resizable window with an SDL renderer (accelerated with vsync when the system has one,
// else the software renderer). Owns SDL's video subsystem while it lives.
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
    bool vsync() const { return m_vsync; }
    Vec2 windowSize() const;  // what mouse events are measured in
    Vec2 outputSize() const;  // what the renderer draws in (larger on high-density screens)

    void Present();

private:
    SdlWindow() = default;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    std::string m_rendererName;
    bool m_vsync = false;
};

// Writes what the renderer has drawn so far (before it is presented) as a PNG.
bool SaveRendererPng(SDL_Renderer* renderer, const std::string& path, std::string& error);

}  // namespace engine
