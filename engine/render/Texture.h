#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// RGBA8 pixels, row-major with the top row first. Filled once, then shared read-only by the
// sprites that show it; backends cache their uploads by id.
class Texture {
public:
    Texture(int width, int height);
    // Takes pixels already in RGBA8 order; a buffer of the wrong size gives a clear texture.
    Texture(int width, int height, std::vector<std::uint8_t> rgba);

    static std::shared_ptr<Texture> Generate(int width, int height,
                                             const std::function<Color(int x, int y)>& pixel);

    int width() const { return m_width; }
    int height() const { return m_height; }
    std::uint64_t id() const { return m_id; }
    const std::vector<std::uint8_t>& rgba() const { return m_rgba; }

    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);  // channels clamped to 0..1; outside: ignored

private:
    int m_width, m_height;
    std::uint64_t m_id;
    std::vector<std::uint8_t> m_rgba;
};

}  // namespace engine
