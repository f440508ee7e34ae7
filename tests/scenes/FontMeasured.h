#pragma once
#include <SDL.h>

#include <memory>
#include <string_view>

#include "engine/render/NullRenderBackend.h"
#include "engine/render/SdlRenderBackend.h"

// Records the draws like the headless backend, but measures text with the window's fonts, so
// the boxes are those a player sees. The headless backend's fixed-width glyphs are only an
// estimate.
struct FontMeasured : engine::NullRenderBackend {
    engine::SdlRenderBackend* fonts = nullptr;
    engine::Vec2 MeasureText(std::string_view utf8, float size, bool bold, bool italic) override {
        return fonts->MeasureText(utf8, size, bold, italic);
    }
};

// The window's fonts on a small software surface: no display needed.
struct WindowFonts {
    WindowFonts() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
        sdl = SDL_CreateSoftwareRenderer(surface);
        fonts = std::make_unique<engine::SdlRenderBackend>(sdl);
    }
    ~WindowFonts() {
        fonts.reset();
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
    }
    WindowFonts(const WindowFonts&) = delete;
    WindowFonts& operator=(const WindowFonts&) = delete;
    bool found() const { return fonts && fonts->hasFonts(); }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<engine::SdlRenderBackend> fonts;
};
