// Draws the desktop icons from the game's own art: the title emblem (crossed swords and the
// ninja's head on the red sun), scaled to each of the sizes desktops look for.
//   make_icons <output folder>   writes <folder>/hicolor/<N>x<N>/apps/tsubaro.png
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/SpriteSheets.h"
#include "scenes/art/GameArt.h"

namespace {

// One folder and one PNG are written per entry, so a new size needs no other change.
constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};

// Each colour channel is already multiplied by a, so a fully clear pixel adds nothing to a
// weighted sum, whatever colour it had.
struct Premultiplied {
    float r = 0, g = 0, b = 0, a = 0;
};

// The emblem's pixels, premultiplied so that scaling does not bleed the clear border's colour
// into the edge.
std::vector<Premultiplied> EmblemPixels(const engine::Sprite& s, int& w, int& h) {
    w = static_cast<int>(s.textureRect.width);
    h = static_cast<int>(s.textureRect.height);
    std::vector<Premultiplied> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // x and y count from the sprite's own corner; the rectangle's origin moves them to its
            // place in the shared texture.
            engine::Color c = s.texture->GetPixel(static_cast<int>(s.textureRect.x) + x,
                                                  static_cast<int>(s.textureRect.y) + y);
            px[static_cast<std::size_t>(y) * w + x] = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
        }
    return px;
}

// A tent filter as wide as one output pixel (never narrower than the source's): an average of
// the area below it when shrinking, a smooth blend when growing.
Premultiplied Sample(const std::vector<Premultiplied>& px, int w, int h, float cx, float cy,
                     float radius) {
    Premultiplied sum;
    float weights = 0;
    // The window is cut off at the picture's border, so samples near an edge average fewer pixels.
    const int x0 = std::max(0, static_cast<int>(std::floor(cx - radius))),
              x1 = std::min(w - 1, static_cast<int>(std::ceil(cx + radius)));
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - radius))),
              y1 = std::min(h - 1, static_cast<int>(std::ceil(cy + radius)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Pixel centres lie at half coordinates, and the weight falls from 1 at cx to 0 at
            // radius. With cx 1 and radius 2, pixels 0, 1 and 2 weigh 0.75, 0.75 and 0.25.
            const float wx = std::max(0.0f, 1 - std::fabs(x + 0.5f - cx) / radius);
            const float wy = std::max(0.0f, 1 - std::fabs(y + 0.5f - cy) / radius);
            const float k = wx * wy;
            const Premultiplied& p = px[static_cast<std::size_t>(y) * w + x];
            sum.r += p.r * k, sum.g += p.g * k, sum.b += p.b * k, sum.a += p.a * k;
            weights += k;
        }
    // Dividing by the weight gathered, not by a fixed total, keeps border pixels from fading where
    // the window was cut off. The commas make all four divisions one statement under the if.
    if (weights > 0) sum.r /= weights, sum.g /= weights, sum.b /= weights, sum.a /= weights;
    return sum;
}

// Returns false when SDL cannot make the surface or save the PNG, leaving the reason in SDL's
// error text for main to print. The folder in path must already exist.
bool Write(const std::vector<Premultiplied>& px, int w, int h, int size, const std::string& path) {
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    if (!out) return false;
    const float step = static_cast<float>(w) / size;
    // Shrinking 64 pixels to 16 gives a step and radius of 4. Growing 64 to 128 gives a step of
    // 0.5, and the floor of 1 keeps a source pixel centre within reach of each sample.
    const float radius = std::max(1.0f, step);
    auto* bytes = static_cast<std::uint8_t*>(out->pixels);
    auto byte = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The half steps map the centre of an output pixel to source coordinates: from 64
            // pixels to 16, output pixel 0 samples at 2, the middle of source pixels 0 to 3.
            const Premultiplied p = Sample(px, w, h, (x + 0.5f) * step,
                                           (y + 0.5f) * static_cast<float>(h) / size, radius);
            // Rows are pitch bytes apart, which SDL may make larger than size * 4.
            std::uint8_t* d = bytes + y * out->pitch + x * 4;
            // PNG holds colours not multiplied by alpha, so the multiplication is undone here: red
            // 0.3 at alpha 0.5 is stored as 0.6. Where alpha is 0 the divisor becomes 1, giving
            // clear black instead of a division by zero.
            const float a = p.a > 0 ? p.a : 1;
            d[0] = byte(p.r / a), d[1] = byte(p.g / a), d[2] = byte(p.b / a), d[3] = byte(p.a);
        }
    const bool ok = IMG_SavePNG(out, path.c_str()) == 0;
    SDL_FreeSurface(out);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons <output folder>\n");
        return 2;
    }
    Velmora::Tsubaro::RegisterGameArt();
    const engine::Sprite* emblem =
        engine::SpriteSheets::Find(Velmora::Tsubaro::kSheetMenu, "title_emblem");
    if (!emblem) {
        std::fprintf(stderr, "make_icons: the menu art has no title_emblem\n");
        return 1;
    }
    int w = 0, h = 0;
    const std::vector<Premultiplied> px = EmblemPixels(*emblem, w, h);
    // Each size is sampled from the full emblem, not from the icon before it, so no blur builds
    // up.
    for (int size : kSizes) {
        const std::string side = std::to_string(size);
        const std::filesystem::path dir =
            std::filesystem::path(argv[1]) / "hicolor" / (side + "x" + side) / "apps";
        // With an error code, create_directories reports failure without throwing; a folder that
        // already exists is no error, so the tool can be run again over its own output.
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        const std::string file = (dir / "tsubaro.png").string();
        // A folder error skips Write, and the message then comes from ec; otherwise it comes from
        // SDL. Sizes written before a failure stay on disk.
        if (ec || !Write(px, w, h, size, file)) {
            std::fprintf(stderr, "make_icons: cannot write %s: %s\n", file.c_str(),
                         ec ? ec.message().c_str() : IMG_GetError());
            return 1;
        }
    }
    return 0;
}
