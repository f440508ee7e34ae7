// Paints the service's default season image (a dusk duel sky) and saves it as a JPEG.
// Run once; its output is committed as service/assets/season_top_image.jpg.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct Rgb {
    float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Height of a ridge at x (0..1), as a fraction of the image height from the top.
float Ridge(float x, float base, float seed) {
    return base + 0.05f * std::sin(x * 7.0f + seed) + 0.03f * std::sin(x * 17.0f + seed * 2.1f) +
           0.012f * std::sin(x * 43.0f + seed * 3.7f);
}

}  // namespace

int main(int argc, char** argv) {
    const char* out = argc > 1 ? argv[1] : "season_top_image.jpg";
    constexpr int kW = 1024, kH = 512;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 24, SDL_PIXELFORMAT_RGB24);
    if (!s) return 1;
    const Rgb top{0.10f, 0.07f, 0.22f}, middle{0.78f, 0.30f, 0.25f}, horizon{0.98f, 0.72f, 0.42f};
    const Rgb sun{0.86f, 0.12f, 0.10f};
    const Rgb far{0.36f, 0.16f, 0.26f}, near{0.12f, 0.05f, 0.12f}, ground{0.05f, 0.02f, 0.05f};
    for (int y = 0; y < kH; ++y) {
        auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
        const float v = static_cast<float>(y) / kH;
        for (int x = 0; x < kW; ++x) {
            const float u = static_cast<float>(x) / kW;
            Rgb c =
                v < 0.45f ? Mix(top, middle, v / 0.45f) : Mix(middle, horizon, (v - 0.45f) / 0.3f);
            // The red sun, low over the ridges, with a soft rim.
            const float dx = (u - 0.68f) * kW, dy = (v - 0.52f) * kH;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < 120.0f)
                c = sun;
            else if (d < 150.0f)
                c = Mix(sun, c, (d - 120.0f) / 30.0f);
            if (v > Ridge(u, 0.62f, 1.3f)) c = far;
            if (v > Ridge(u, 0.74f, 4.2f)) c = near;
            if (v > 0.9f) c = ground;
            row[x * 3 + 0] = static_cast<Uint8>(std::clamp(c.r, 0.0f, 1.0f) * 255);
            row[x * 3 + 1] = static_cast<Uint8>(std::clamp(c.g, 0.0f, 1.0f) * 255);
            row[x * 3 + 2] = static_cast<Uint8>(std::clamp(c.b, 0.0f, 1.0f) * 255);
        }
    }
    // Two duellists on the ground line, black against the sun.
    SDL_Rect ninja{560, 380, 26, 80}, samurai{790, 372, 34, 88};
    SDL_FillRect(s, &ninja, SDL_MapRGB(s->format, 5, 2, 5));
    SDL_FillRect(s, &samurai, SDL_MapRGB(s->format, 5, 2, 5));
    SDL_Rect blade{586, 396, 70, 4};
    SDL_FillRect(s, &blade, SDL_MapRGB(s->format, 230, 230, 240));
    const int rc = IMG_SaveJPG(s, out, 88);
    SDL_FreeSurface(s);
    if (rc != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", out, IMG_GetError());
        return 1;
    }
    std::printf("wrote %s\n", out);
    return 0;
}
