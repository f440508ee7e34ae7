/*
 * Holds RGBA pixels that are either present or still owed by a stored painter. While m_paint is
 * set the pixels have yet to be made, and the methods that need them call Paint first;
 * ReleasePixels puts the painter back, so a lazy texture can go round this cycle many times. A bit
 * per pixel in m_opaque lets ClearIn answer while the pixels are gone. Const methods change this
 * state without a lock, so the first look must not come from two threads at once.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>

namespace engine {

namespace {
// Atomic, so textures made on different threads still get different ids.
std::atomic<std::uint64_t> g_nextId{1};
// Adding 0.5 before the cut rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1 gives
// 255.5, cut to 255.
std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
}
}  // namespace

Texture::Texture(int width, int height)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_id(g_nextId++),
      m_rgba(static_cast<std::size_t>(m_width) * m_height * 4, 0) {}

Texture::Texture(int width, int height, std::vector<std::uint8_t> rgba) : Texture(width, height) {
    if (rgba.size() == m_rgba.size()) m_rgba = std::move(rgba);
}

Texture::Texture(int width, int height, Deferred)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_id(g_nextId++) {}

std::shared_ptr<Texture> Texture::Lazy(int width, int height, std::function<void(Texture&)> paint) {
    auto t = std::shared_ptr<Texture>(new Texture(width, height, Deferred{}));
    if (paint) {
        // This copy stays for repaints; the one in m_paint is used up by each painting.
        t->m_repaint = paint;
        t->m_paint = std::move(paint);
    } else
        t->m_rgba.assign(static_cast<std::size_t>(t->m_width) * t->m_height * 4, 0);
    return t;
}

void Texture::PaintNow() const {
    auto paint = std::move(m_paint);
    m_paint = nullptr;  // painted from here on, so the painter's SetPixel calls go through
    m_opaqueKnown = false;
    // Starts from clear pixels, so those the painter leaves alone are transparent.
    m_rgba.assign(static_cast<std::size_t>(m_width) * m_height * 4, 0);
    paint(const_cast<Texture&>(*this));
}

bool Texture::Assign(std::vector<std::uint8_t> rgba) {
    if (rgba.size() != static_cast<std::size_t>(m_width) * m_height * 4) return false;
    // An owed painter must run before the swap, or it would later wipe the pixels assigned here.
    // Inside the painter itself this does nothing, since m_paint is already empty.
    Paint();
    m_rgba = std::move(rgba);
    m_opaqueKnown = false;
    return true;
}

void Texture::NoteOpaque() const {
    const std::size_t count = static_cast<std::size_t>(m_width) * m_height;
    // Rounded up to whole words: 100 pixels take two, the first filled by the word loop and bits 0
    // to 35 of the second by the tail loop.
    m_opaque.assign((count + 63) / 64, 0);
    const std::uint8_t* alpha = m_rgba.data() + 3;
    // A word of bits at a time, with no branch per pixel: a whole sheet takes a fraction of
    // a millisecond.
    for (std::size_t w = 0; w < count / 64; ++w, alpha += 64 * 4) {
        std::uint64_t bits = 0;
        for (int j = 0; j < 64; ++j) bits |= std::uint64_t{alpha[j * 4] != 0} << j;
        m_opaque[w] = bits;
    }
    for (std::size_t i = count / 64 * 64; i < count; ++i)
        if (m_rgba[i * 4 + 3] != 0) m_opaque[i / 64] |= std::uint64_t{1} << (i % 64);
    m_opaqueKnown = true;
}

void Texture::Prepare() const {
    Paint();
    if (m_repaint && !m_opaqueKnown) NoteOpaque();
}

bool Texture::ReleasePixels() const {
    if (!m_repaint || m_paint) return false;
    // Has to happen while the alpha bytes still exist.
    if (!m_opaqueKnown) NoteOpaque();
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(m_rgba);
    m_opaqueKnown = false;  // the bits stay for ClearIn; new pixels will need new ones
    m_paint = m_repaint;
    return true;
}

bool Texture::ClearIn(int x0, int y0, int x1, int y1) const {
    // Each end is clamped from its start upwards, so a reversed or outside range becomes empty and
    // counts as clear.
    x0 = std::clamp(x0, 0, m_width);
    x1 = std::clamp(x1, x0, m_width);
    y0 = std::clamp(y0, 0, m_height);
    y1 = std::clamp(y1, y0, m_height);
    const bool fromBits = m_paint && !m_opaque.empty();
    if (!fromBits) Paint();
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * m_width + x;
            const bool seen =
                fromBits ? (m_opaque[i / 64] >> (i % 64)) & 1 : m_rgba[i * 4 + 3] != 0;
            if (seen) return false;
        }
    return true;
}

std::shared_ptr<Texture> Texture::Generate(int width, int height,
                                           const std::function<Color(int, int)>& pixel) {
    auto t = std::make_shared<Texture>(width, height);
    for (int y = 0; y < t->m_height; ++y)
        for (int x = 0; x < t->m_width; ++x) t->SetPixel(x, y, pixel(x, y));
    return t;
}

Color Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return Color::clear();
    Paint();
    const std::uint8_t* p = &m_rgba[(static_cast<std::size_t>(y) * m_width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    Paint();
    m_opaqueKnown = false;
    std::uint8_t* p = &m_rgba[(static_cast<std::size_t>(y) * m_width + x) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

}  // namespace engine
