#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"
#include "scenes/art/Canvas.h"

namespace Velmora::Tsubaro::art {

// Lays pictures out row by row in one texture of a sheet, then draws each in its own cell.
// The sheet gets its sprites' sizes and pivots at once; the drawing happens when something
// first looks at the pixels (a window's first frame, a test), long after the sheet's factory
// returned: a draw keeps what it needs by value, never a reference to the factory's locals.
class Atlas {
public:
    using Draw = std::function<void(Canvas&)>;
    // A picture of the given size; `draw` sees a canvas whose view is the picture's cell.
    void Add(std::string name, int width, int height, float pixelsPerUnit, Vec2 pivot, Draw draw);
    void Build(engine::SpriteSheet& sheet) const;

    // Where painted sheets are kept between runs ("" keeps none, the default): a sheet painted
    // once is read back from there while the art's code and the sheet's layout stay the same.
    static void KeepPaintedIn(std::string folder);
    // The user's cache folder for them: $XDG_CACHE_HOME/tsubaro/art, else ~/.cache/tsubaro/art.
    static std::string UserCacheFolder();

private:
    struct Entry {
        std::string name;
        int width, height;
        float ppu;
        Vec2 pivot;
        Draw draw;
    };
    std::vector<Entry> m_entries;
};

}  // namespace Velmora::Tsubaro::art
