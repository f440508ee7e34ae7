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

bool InEllipse(float x, float y, float cx, float cy, float rx, float ry) {
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0f;
}

// A trapezoid centred on cx, from `top` down to `bottom`.
bool InTaper(float x, float y, float top, float bottom, float cx, float halfTop, float halfBottom) {
    if (y < top || y > bottom) return false;
    const float t = (y - top) / (bottom - top);
    return std::fabs(x - cx) <= halfTop + (halfBottom - halfTop) * t;
}

// The ninja (left, crouched forward) and the samurai (right, under a straw hat), on the ground.
bool IsDuellist(float x, float y) {
    constexpr float kGround = 461.0f;
    const bool ninja = InEllipse(x, y, 572, 388, 11, 12) ||         // head
                       InTaper(x, y, 398, 440, 566, 10, 18) ||      // body
                       InTaper(x, y, 440, kGround, 556, 5, 7) ||    // back leg
                       InTaper(x, y, 440, kGround, 580, 5, 8) ||    // front leg
                       (y > 378 && y < 384 && x > 548 && x < 566);  // head band
    const bool samurai = InEllipse(x, y, 806, 372, 11, 12) ||       // head
                         InTaper(x, y, 352, 366, 806, 2, 30) ||     // straw hat
                         InTaper(x, y, 384, 436, 808, 14, 26) ||    // body
                         InTaper(x, y, 436, kGround, 794, 6, 8) ||  // legs
                         InTaper(x, y, 436, kGround, 822, 6, 8);
    return ninja || samurai;
}

bool IsBlade(float x, float y) {
    // The ninja's blade held forward, the samurai's raised behind its head.
    const bool ninjaBlade = x > 582 && x < 660 && std::fabs(y - (412 - (x - 582) * 0.18f)) < 1.6f;
    const bool samuraiBlade = y > 318 && y < 392 && std::fabs(x - (838 + (392 - y) * 0.35f)) < 1.6f;
    return ninjaBlade || samuraiBlade;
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
            if (IsDuellist(static_cast<float>(x), static_cast<float>(y))) c = ground;
            if (IsBlade(static_cast<float>(x), static_cast<float>(y))) c = {0.92f, 0.92f, 0.96f};
            row[x * 3 + 0] = static_cast<Uint8>(std::clamp(c.r, 0.0f, 1.0f) * 255);
            row[x * 3 + 1] = static_cast<Uint8>(std::clamp(c.g, 0.0f, 1.0f) * 255);
            row[x * 3 + 2] = static_cast<Uint8>(std::clamp(c.b, 0.0f, 1.0f) * 255);
        }
    }
    const int rc = IMG_SaveJPG(s, out, 88);
    SDL_FreeSurface(s);
    if (rc != 0) {
        std::fprintf(stderr, "cannot write %s: %s\n", out, IMG_GetError());
        return 1;
    }
    std::printf("wrote %s\n", out);
    return 0;
}
