#include "scenes/art/Atlas.h"

#include <algorithm>

namespace Velmora::Tsubaro::art {

namespace {
constexpr int kMaxRow = 2048;
constexpr int kGap = 2;  // keeps filtering from bleeding a neighbour in
}  // namespace

void Atlas::Add(std::string name, int width, int height, float pixelsPerUnit, Vec2 pivot,
                Draw draw) {
    m_entries.push_back({std::move(name), width, height, pixelsPerUnit, pivot, std::move(draw)});
}

void Atlas::Build(engine::SpriteSheet& sheet) const {
    struct Place {
        int x, y;
    };
    std::vector<Place> places;
    int x = 0, y = 0, rowH = 0, w = 0;
    for (const Entry& e : m_entries) {
        if (x > 0 && x + e.width > kMaxRow) {
            x = 0;
            y += rowH + kGap;
            rowH = 0;
        }
        places.push_back({x, y});
        x += e.width + kGap;
        w = std::max(w, x);
        rowH = std::max(rowH, e.height);
    }
    // Sizes and pivots now; the pixels when something first looks at them.
    const int width = std::max(w, 1), height = std::max(y + rowH, 1);
    auto texture = engine::Texture::Lazy(
        width, height, [entries = m_entries, places, width, height](engine::Texture& into) {
            Canvas all(width, height);
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const Entry& e = entries[i];
                all.SetView(places[i].x, places[i].y, e.width, e.height);
                all.SetFrame(0, 0);
                e.draw(all);
            }
            all.PaintInto(into);
        });
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        sheet.Add(e.name, texture,
                  engine::Rect{static_cast<float>(places[i].x), static_cast<float>(places[i].y),
                               static_cast<float>(e.width), static_cast<float>(e.height)},
                  e.ppu, e.pivot);
    }
}

}  // namespace Velmora::Tsubaro::art
