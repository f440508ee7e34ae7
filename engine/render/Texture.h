#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// RGBA8 pixels, row-major with the top row first. Filled once, then shared read-only by the
// sprites that show it; backends cache their uploads by id. A lazy texture knows its size at
// once and paints its pixels on the first look at them, so a run that never draws never pays.
class Texture {
public:
    Texture(int width, int height);
    // Takes pixels already in RGBA8 order; a buffer of the wrong size gives a clear texture.
    Texture(int width, int height, std::vector<std::uint8_t> rgba);

    static std::shared_ptr<Texture> Generate(int width, int height,
                                             const std::function<Color(int x, int y)>& pixel);
    // `paint` fills the blank texture it is given (with SetPixel), once, when first needed.
    static std::shared_ptr<Texture> Lazy(int width, int height,
                                         std::function<void(Texture&)> paint);
    bool painted() const { return !m_paint; }
    // Drops the pixels of a lazy texture once their copy lives elsewhere (a backend's upload);
    // the next look paints them again. Which pixels are see-through is kept, a bit each, so
    // ClearIn needs no repaint. False (and nothing dropped) for a texture that cannot repaint.
    bool ReleasePixels() const;
    // Paints the pixels now and notes which are see-through, so a later upload and release
    // on the drawing thread do neither. For a thread that readies a texture before anything
    // else can see it.
    void Prepare() const;
    // Whether every pixel in columns x0..x1 and rows y0..y1 (ends excluded) is fully clear.
    bool ClearIn(int x0, int y0, int x1, int y1) const;

    int width() const { return m_width; }
    int height() const { return m_height; }
    std::uint64_t id() const { return m_id; }
    const std::vector<std::uint8_t>& rgba() const {
        Paint();
        return m_rgba;
    }

    // Replaces every pixel at once (a painter restoring a kept copy); a buffer of the wrong
    // size is refused.
    bool Assign(std::vector<std::uint8_t> rgba);

    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);  // channels clamped to 0..1; outside: ignored

private:
    struct Deferred {};
    Texture(int width, int height, Deferred);
    void Paint() const {
        if (m_paint) PaintNow();
    }
    void PaintNow() const;

    int m_width, m_height;
    std::uint64_t m_id;
    mutable std::vector<std::uint8_t> m_rgba;
    mutable std::function<void(Texture&)> m_paint;
    mutable std::function<void(Texture&)> m_repaint;  // a lazy texture's painter, kept
    mutable std::vector<std::uint64_t> m_opaque;      // a bit per pixel with any alpha
    mutable bool m_opaqueKnown = false;               // m_opaque matches the pixels held
    void NoteOpaque() const;
};

}  // namespace engine
