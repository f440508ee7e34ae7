#include "scenes/art/Recolour.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Velmora::Tsubaro::art {

namespace {

engine::Color Turn(engine::Color c, float hueDeg) {
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    // Redness: how far red stands above the other two. Armour is far above; skin and gold
    // (red and green close together) are not.
    if (c.a <= 0 || c.r != mx || c.r - std::max(c.g, c.b) < 0.25f) return c;
    float v = mx, s = mx > 0 ? (mx - mn) / mx : 0;
    float h = std::fmod(hueDeg / 60.0f, 6.0f);
    float f = h - std::floor(h);
    float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (static_cast<int>(h)) {
        case 0:
            return {v, t, p, c.a};
        case 1:
            return {q, v, p, c.a};
        case 2:
            return {p, v, t, c.a};
        case 3:
            return {p, q, v, c.a};
        case 4:
            return {t, p, v, c.a};
        default:
            return {v, p, q, c.a};
    }
}

}  // namespace

void RecolourArmour(const engine::SpriteSheet& from, engine::SpriteSheet& to, float hueDeg) {
    std::map<const engine::Texture*, std::shared_ptr<engine::Texture>> done;
    for (const engine::Sprite* s : from.sprites()) {
        std::shared_ptr<const engine::Texture> tex;
        if (s->texture) {
            auto& t = done[s->texture.get()];
            if (!t) {
                // Painted, from the source's pixels, when first looked at.
                t = engine::Texture::Lazy(
                    s->texture->width(), s->texture->height(),
                    [source = s->texture, hueDeg](engine::Texture& into) {
                        const engine::Texture& src = *source;
                        // A source painted only for this goes back to how it was found.
                        const bool wasPainted = src.painted();
                        const auto& px = src.rgba();
                        for (int y = 0; y < src.height(); ++y)
                            for (int x = 0; x < src.width(); ++x) {
                                std::size_t i = (static_cast<std::size_t>(y) * src.width() + x) * 4;
                                if (px[i + 3] == 0) continue;
                                into.SetPixel(x, y, Turn(src.GetPixel(x, y), hueDeg));
                            }
                        if (!wasPainted) src.ReleasePixels();
                    });
            }
            tex = t;
        }
        if (tex)
            to.Add(s->name, tex, s->textureRect, s->pixelsPerUnit, s->pivot);
        else
            to.AddFlat(s->name, s->size, s->pivot);
    }
}

}  // namespace Velmora::Tsubaro::art
