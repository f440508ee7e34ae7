// Writes every procedural sprite sheet as a PNG contact sheet, each sprite on a checkerboard
// with its name's index, so the art can be looked at outside the game.
//   art_contact_sheets <output directory>
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/render/SpriteSheets.h"
#include "scenes/art/GameArt.h"

namespace {

// Works in two passes: the first places the sprites in rows and finds the sheet's size, the second
// draws them once a surface of that size exists. The printed list ties each position to a sprite
// name.
void Write(const engine::SpriteSheet& sheet, const std::string& path) {
    constexpr int kPad = 6, kRow = 1400;
    int x = 0, y = 0, rowH = 0, w = 0;
    struct P {
        const engine::Sprite* s;
        int x, y;
    };
    std::vector<P> at;
    for (const engine::Sprite* s : sheet.sprites()) {
        int sw = static_cast<int>(s->textureRect.width),
            sh = static_cast<int>(s->textureRect.height);
        // Starts a new row below the tallest sprite of the current one. With widths 800 and 700
        // the second would end at 806 + 700 = 1506, past 1400, so it moves to x = 0. A sprite
        // wider than the row is still placed, alone at the left edge.
        if (x > 0 && x + sw > kRow) x = 0, y += rowH + kPad, rowH = 0;
        at.push_back({s, x, y});
        x += sw + kPad;
        w = std::max(w, x);
        rowH = std::max(rowH, sh);
    }
    int h = y + rowH;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    auto* px = static_cast<std::uint8_t*>(out->pixels);
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) {
            // Rows are stepped by pitch, since SDL may pad them beyond w * 4 bytes.
            std::uint8_t* p = px + yy * out->pitch + xx * 4;
            // Squares of 8 pixels alternate between two greys with a slight green tint, so
            // transparent parts of a sprite show.
            std::uint8_t g = ((xx / 8 + yy / 8) % 2) ? 150 : 110;
            p[0] = g, p[1] = g + 10, p[2] = g, p[3] = 255;
        }
    for (const P& p : at) {
        const auto& t = *p.s->texture;
        for (int yy = 0; yy < static_cast<int>(p.s->textureRect.height); ++yy)
            for (int xx = 0; xx < static_cast<int>(p.s->textureRect.width); ++xx) {
                engine::Color c = t.GetPixel(static_cast<int>(p.s->textureRect.x) + xx,
                                             static_cast<int>(p.s->textureRect.y) + yy);
                std::uint8_t* d = px + (p.y + yy) * out->pitch + (p.x + xx) * 4;
                for (int k = 0; k < 3; ++k) {
                    float src = k == 0 ? c.r : k == 1 ? c.g : c.b;
                    // Blends the sprite over the checkerboard by its alpha: full red at alpha 0.5
                    // over 110 gives 127.5 + 55, stored as 182. The alpha byte is left at 255, so
                    // the PNG is opaque.
                    d[k] = static_cast<std::uint8_t>(src * 255 * c.a + d[k] * (1 - c.a));
                }
            }
    }
    IMG_SavePNG(out, path.c_str());
    SDL_FreeSurface(out);
    std::printf("%s: %zu sprites\n", path.c_str(), sheet.sprites().size());
    for (std::size_t i = 0; i < at.size(); ++i)
        std::printf("  %s at (%d, %d)\n", at[i].s->name.c_str(), at[i].x, at[i].y);
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : ".";
    Velmora::Tsubaro::RegisterGameArt();
    auto t0 = std::chrono::steady_clock::now();
    // Loading is timed in a loop of its own, so that writing the PNGs does not count towards the
    // figures.
    for (const std::string& name : Velmora::Tsubaro::GameArtSheets()) {
        auto s0 = std::chrono::steady_clock::now();
        engine::SpriteSheets::Load(name);
        std::printf("  %-28s %6.1f ms\n", name.c_str(),
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s0)
                        .count());
    }
    auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0);
    std::printf("drew %zu sheets in %.1f ms\n", Velmora::Tsubaro::GameArtSheets().size(),
                ms.count());
    // A sheet that comes back null is passed over and the rest are still written.
    for (const std::string& name : Velmora::Tsubaro::GameArtSheets())
        if (const auto* s = engine::SpriteSheets::Load(name)) Write(*s, dir + "/" + name + ".png");
}
