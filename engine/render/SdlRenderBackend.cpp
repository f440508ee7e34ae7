/*
 * Draws the renderer's frames through SDL: sprites, images, trails and text become textured or
 * flat shapes clipped to the letterboxed viewport. BeginFrame resets the frame's state; leading
 * plain sprites that match an earlier frame are queued, and the first other draw, or EndFrame,
 * calls FlushLeading, which clears the window and paints the queue through a backdrop texture. A
 * draw to the window must therefore come after that flush. Textures, mask shapes and text pictures
 * stay cached between frames until they lie unused. m_key is one scratch string shared by
 * measuring, text and transparency checks, so a call into those overwrites it.
 */
#include "engine/render/SdlRenderBackend.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/core/Debug.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

Uint8 Byte(float channel) {
    return static_cast<Uint8>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255));
}

SDL_Color ToSdl(Color c) {
    return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
}

// The whole pixel box covering a rectangle, limited to the output.
SDL_Rect PixelBox(const Rect& r, int outW, int outH) {
    // Rounds outwards, so a partly covered pixel counts: x 10.2 with width 5 spans pixels 10 to
    // 16, 6 wide. A rectangle wholly off the output ends with a zero width or height.
    int x0 = std::max(0, static_cast<int>(std::floor(r.x)));
    int y0 = std::max(0, static_cast<int>(std::floor(r.y)));
    int x1 = std::min(outW, static_cast<int>(std::ceil(r.x + r.width)));
    int y1 = std::min(outH, static_cast<int>(std::ceil(r.y + r.height)));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The viewport on whole pixels: the letterbox fill and every clip agree on it.
SDL_Rect ViewportBox(const Rect& v, int outW, int outH) {
    // Rounds the edges, not the size: x 10.4 with width 20.4 ends at 30.8, so the box runs from 10
    // to 31 and is 21 wide. The far edge is clamped to no less than the near one, which keeps the
    // size from going negative.
    const int x0 = std::clamp(static_cast<int>(std::lround(v.x)), 0, outW);
    const int y0 = std::clamp(static_cast<int>(std::lround(v.y)), 0, outH);
    const int x1 = std::clamp(static_cast<int>(std::lround(v.x + v.width)), x0, outW);
    const int y1 = std::clamp(static_cast<int>(std::lround(v.y + v.height)), y0, outH);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Same(Vec2 a, Vec2 b) {
    return a.x == b.x && a.y == b.y;
}

// Leading sprites kept in the backdrop at most; a frame has a few dozen.
constexpr std::size_t kMaxLeading = 64;

// In the browser each switch to a render target waits for the GPU process (SDL asks whether the
// target is complete, and WebGL answers that synchronously): a backdrop redrawn there cost a
// frame more than all the blending it saves, so the still scenery is drawn as it comes.
#if defined(__EMSCRIPTEN__)
constexpr bool kBackdrop = false;
#else
constexpr bool kBackdrop = true;
#endif

void DestroyAll(auto& cache) {
    for (auto& [key, entry] : cache)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    cache.clear();
}

// Drops the entries last used before the given frame. An entry whose texture could not be made is
// held as null and goes the same way, so it gets another attempt when it is next asked for.
void EvictOld(auto& cache, std::int64_t before) {
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->second.lastUsed < before) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

FontFiles FontFiles::Find() {
    std::vector<std::string> dirs;
    // The directory from the environment goes first and so wins over the system ones. Each face is
    // looked up separately, so the four may come from different directories.
    if (const char* own = std::getenv("TSUBARO_FONT_DIR")) dirs.emplace_back(own);
    for (const char* d :
         {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
          "/usr/local/share/fonts", "/usr/share/fonts/truetype"})
        dirs.emplace_back(d);
    auto find = [&](const char* file) -> std::string {
        std::error_code ec;
        for (const std::string& d : dirs) {
            std::filesystem::path p = std::filesystem::path(d) / file;
            // The overload with an error code does not throw: a directory that is missing or
            // unreadable just counts as not holding the file.
            if (std::filesystem::is_regular_file(p, ec)) return p.string();
        }
        return {};
    };
    return {find("DejaVuSans.ttf"), find("DejaVuSans-Bold.ttf"), find("DejaVuSans-Oblique.ttf"),
            find("DejaVuSans-BoldOblique.ttf")};
}

// Opens the measuring fonts and finds out what the SDL renderer can blend. Without fonts the
// backend still works: text is measured by estimate and not drawn. The SDL renderer is borrowed
// and has to outlive this object, whose destructor still destroys textures made with it.
SdlRenderBackend::SdlRenderBackend(SDL_Renderer* renderer, FontFiles fonts)
    : m_renderer(renderer), m_fonts(std::move(fonts)) {
    if (!m_fonts.found()) {
        Debug::LogError(
            "Text: the DejaVu Sans fonts were not found (DejaVuSans.ttf and DejaVuSans-Bold.ttf "
            "in /usr/share/fonts/truetype/dejavu or $TSUBARO_FONT_DIR); install "
            "fonts-dejavu-core. Text is not drawn.");
    } else if (TTF_Init() != 0) {
        Debug::LogError(std::string("Text: SDL_ttf did not start: ") + TTF_GetError());
    } else {
        m_ttfInitialised = true;
        // Index 0 is the regular weight, 1 the bold. With no italic file for a weight, OpenFace
        // takes the upright file and lets SDL_ttf slant it.
        m_slantItalic[0] = m_fonts.italic.empty();
        m_slantItalic[1] = m_fonts.boldItalic.empty();
        // The italic faces open on their first measure: most screens never ask for them.
        for (int style = 0; style < 2; ++style) m_measure[style] = OpenFace(style, kMeasureSize);
        // Regular and bold are needed together: if either fails, both are closed and set to null,
        // and MeasureText then falls back on its estimate. SDL_ttf itself stays started, so the
        // destructor still has to quit it.
        if (!m_measure[0] || !m_measure[1]) {
            Debug::LogError(std::string("Text: cannot open ") + m_fonts.regular + ": " +
                            TTF_GetError());
            for (TTF_Font*& f : m_measure)
                if (f) TTF_CloseFont(f), f = nullptr;
        }
    }

    // Blend modes that multiply what is already in the target by the mask's alpha, or by one minus
    // it. A target alpha of 0.8 under a mask alpha of 0.25 becomes 0.2 with the first and 0.6 with
    // the second.
    m_maskIn = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA,
                                          SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO,
                                          SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    m_maskOut = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
        SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    // Adds the source as it is, its colour having been multiplied by alpha already, over the
    // target dimmed by one minus that alpha.
    m_premultiplied = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    if (SDL_RenderTargetSupported(m_renderer)) {
        SDL_Texture* probe =
            SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 4, 4);
        // Not every SDL renderer takes custom blend modes, and setting one on a texture is what
        // tells. A small target texture tries all three; if one is refused, m_exactMasks stays
        // false and DrawSpriteNow cuts sprites to the masks' bounding box instead.
        if (probe) {
            m_exactMasks = true;
            for (int mode : {m_maskIn, m_maskOut, m_premultiplied})
                m_exactMasks = m_exactMasks && SDL_SetTextureBlendMode(
                                                   probe, static_cast<SDL_BlendMode>(mode)) == 0;
            SDL_DestroyTexture(probe);
        }
    }
}

SdlRenderBackend::~SdlRenderBackend() {
    if (m_backdrop) SDL_DestroyTexture(m_backdrop);
    DestroyAll(m_textures);
    DestroyAll(m_masks);
    DestroyAll(m_texts);
    if (m_maskTarget) SDL_DestroyTexture(m_maskTarget);
    if (m_scratch) SDL_DestroyTexture(m_scratch);
    // The fonts must be closed while SDL_ttf is still running, so TTF_Quit comes last.
    for (auto& [key, font] : m_faces) TTF_CloseFont(font);
    for (TTF_Font* f : m_measure)
        if (f) TTF_CloseFont(f);
    if (m_ttfInitialised) TTF_Quit();
}

// ---------------------------------------------------------------- text

TTF_Font* SdlRenderBackend::OpenFace(int style, int pixelSize) {
    // Bit 0 of the style is bold and bit 1 italic: 0 regular, 1 bold, 2 italic, 3 both. The same
    // numbering indexes m_measure and forms the low bits of the keys in Face.
    const bool bold = style & 1, italic = style & 2;
    const std::string& file = italic ? (bold ? m_fonts.boldItalic : m_fonts.italic)
                                     : (bold ? m_fonts.bold : m_fonts.regular);
    const std::string& path = file.empty() ? (bold ? m_fonts.bold : m_fonts.regular) : file;
    TTF_Font* f = TTF_OpenFont(path.c_str(), pixelSize);
    if (f && italic && m_slantItalic[bold ? 1 : 0]) TTF_SetFontStyle(f, TTF_STYLE_ITALIC);
    return f;
}

TTF_Font* SdlRenderBackend::Face(bool bold, bool italic, int pixelSize) {
    if (!hasFonts()) return nullptr;
    pixelSize = std::clamp(pixelSize, 1, 512);
    const int style = (bold ? 1 : 0) | (italic ? 2 : 0);
    // The style fits in the two bits below the size: 20 pixels in bold is 20 * 4 + 1 = 81. The
    // clamp above comes first, so sizes beyond 512 share one face.
    const std::uint64_t key = static_cast<std::uint64_t>(pixelSize) << 2 | style;
    if (auto it = m_faces.find(key); it != m_faces.end()) return it->second;
    // Clearing the cache closes every face in it, so a pointer returned earlier is dead after a
    // later call. Callers use the font at once and do not store it.
    if (m_faces.size() >= 48) {  // a window resized many times: start again
        for (auto& [k, font] : m_faces) TTF_CloseFont(font);
        m_faces.clear();
    }
    TTF_Font* f = OpenFace(style, pixelSize);
    if (f) m_faces[key] = f;
    return f;
}

Vec2 SdlRenderBackend::MeasureText(std::string_view utf8, float size, bool bold, bool italic) {
    const int style = (bold ? 1 : 0) | (italic ? 2 : 0);
    // An italic face is opened on its first measure and tried just once; the flag is set before
    // the attempt, so a file that fails is not opened again for every text.
    if (style >= 2 && !m_measureTried[style] && hasFonts()) {
        m_measureTried[style] = true;
        m_measure[style] = OpenFace(style, kMeasureSize);
    }
    TTF_Font* f = m_measure[style];
    // The estimate without a font counts bytes, not characters: "abcd" at size 20 measures 44 by
    // 23.4.
    if (!f) return {static_cast<float>(utf8.size()) * size * 0.55f, size * 1.17f};
    // Measured at one fixed size and scaled, so that the width grows linearly with the size as
    // TextMeasurer promises. Measuring at the real size would bring in hinting and rounding, and a
    // layout would shift as it scales.
    const float scale = size / kMeasureSize;
    int w = 0, h = 0;
    if (!utf8.empty()) {
        // SDL_ttf wants a terminated string and a string_view need not be one, hence the copy. An
        // empty text skips this and keeps width 0, but still gets the line height below.
        m_key.assign(utf8);
        TTF_SizeUTF8(f, m_key.c_str(), &w, &h);
    }
    return {static_cast<float>(w) * scale, static_cast<float>(TTF_FontHeight(f)) * scale};
}

int SdlRenderBackend::ChangingTextPixels(int pixels) {
    // Climbs a ladder of sizes, each 1.25 times the last, to the first rung not below the wanted
    // size. If a rung falls at 25, the next is 31.25, so sizes 26 to 31 all share the 31-pixel
    // picture. A growing text thus renders a few pictures rather than one per frame, and the quad
    // scales them down. The result does not exceed 512.
    float step = kMinTextPixels;
    while (std::lround(step) < pixels && step < 512) step *= 1.25f;
    return std::min(512, std::max(pixels, static_cast<int>(std::lround(step))));
}

int SdlRenderBackend::TextPixels(const TextDraw& d, int pixels) {
    if (!d.source) return pixels;
    // The key is the bytes of the object's address, then the style, then the text, so each text of
    // an object has its own history. A draw without a source cannot be followed and keeps its
    // exact size.
    m_key.assign(reinterpret_cast<const char*>(&d.source), sizeof d.source);
    m_key += static_cast<char>((d.bold ? 1 : 0) + (d.italic ? 2 : 0));
    m_key.append(d.text);
    auto [it, added] = m_textSizes.try_emplace(m_key);
    TextSize& t = it->second;
    if (added) {
        // Dated back by the whole settling time, so a text seen for the first time counts as still
        // and is drawn sharp at its exact size at once.
        t.changed = m_frameNumber - kTextSettleFrames;
    } else if (t.pixels != pixels) {
        // Only a change from one frame to the next: a text shown again later is still.
        if (t.lastUsed >= m_frameNumber - 1) t.changed = m_frameNumber;
    }
    t.pixels = pixels;
    t.lastUsed = m_frameNumber;
    // Until kTextSettleFrames frames have gone by since the last change, the ladder size is used;
    // after that the text returns to its exact size.
    return m_frameNumber - t.changed < kTextSettleFrames ? ChangingTextPixels(pixels) : pixels;
}

void SdlRenderBackend::DrawText(const TextDraw& d) {
    const int wanted = std::max(1, static_cast<int>(std::lround(d.pixelSize)));
    // Text this small is dropped before the flush: it draws nothing, so it need not end the run of
    // queued sprites.
    if (wanted < kMinTextPixels) return;
    // The flush has to come before the key is built, since drawing the queued sprites can run
    // Transparent, which writes m_key. It also puts those sprites beneath the text.
    FlushLeading();
    const int pixels = TextPixels(d, wanted);
    TTF_Font* font = Face(d.bold, d.italic, pixels);
    if (!font || d.text.empty()) return;
    // Style, size, a colon, then the text: bold "Go" at 24 pixels is "124:Go". The colour is not
    // part of the key, because the picture is rendered white and tinted in Quad, so a text that
    // changes colour or fades reuses it.
    m_key.clear();
    m_key += static_cast<char>('0' + (d.bold ? 1 : 0) + (d.italic ? 2 : 0));
    m_key += std::to_string(pixels);
    m_key += ':';
    m_key.append(d.text);
    auto it = m_texts.find(m_key);
    if (it == m_texts.end()) {
        CachedTexture entry;
        std::string text(d.text);
        if (SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), {255, 255, 255, 255})) {
            entry.texture = SDL_CreateTextureFromSurface(m_renderer, s);
            entry.width = s->w;
            entry.height = s->h;
            SDL_FreeSurface(s);
            if (entry.texture) {
                SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
            }
        }
        it = m_texts.emplace(m_key, entry).first;  // a failed render is not retried each frame
    }
    it->second.lastUsed = m_frameNumber;
    if (!it->second.texture) return;
    ApplyClip(d.clip);
    const CachedTexture& t = it->second;
    Quad(t.texture, t.width, t.height,
         {0, 0, static_cast<float>(t.width), static_cast<float>(t.height)}, d.quad, d.color);
}

// ---------------------------------------------------------------- textures

SDL_Texture* SdlRenderBackend::TextureOf(const Texture& texture, int& w, int& h) {
    auto it = m_textures.find(texture.id());
    // Uploads the pixels on first use and afterwards goes by the id alone: pixels changed later
    // under the same id do not show while the entry lives. A failed upload is stored as null,
    // which keeps the error from being logged each frame.
    if (it == m_textures.end()) {
        CachedTexture entry;
        entry.width = texture.width();
        entry.height = texture.height();
        entry.texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32,
                                          SDL_TEXTUREACCESS_STATIC, entry.width, entry.height);
        if (entry.texture) {
            SDL_UpdateTexture(entry.texture, nullptr, texture.rgba().data(), entry.width * 4);
            // Noted so that EndFrame can release the pixels. Releasing them here would be too
            // early, as a mask or a transparency check later in the frame may read the same
            // texture.
            m_uploaded.push_back(&texture);
            SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
        } else {
            Debug::LogError(std::string("Render: cannot upload a texture: ") + SDL_GetError());
        }
        it = m_textures.emplace(texture.id(), entry).first;
    }
    it->second.lastUsed = m_frameNumber;
    w = it->second.width;
    h = it->second.height;
    return it->second.texture;
}

// Makes a white copy of the texture whose alpha is either 0 or 255, cached by texture and cutoff.
// The sprite must have a texture; the callers check that before they come here.
SDL_Texture* SdlRenderBackend::MaskTextureOf(const Sprite& sprite, float cutoff, int& w, int& h) {
    const Texture& source = *sprite.texture;
    std::string key = std::to_string(source.id()) + ":" + std::to_string(cutoff);
    auto it = m_masks.find(key);
    if (it == m_masks.end()) {
        CachedTexture entry;
        entry.width = source.width();
        entry.height = source.height();
        std::vector<std::uint8_t> shape(source.rgba().size(), 255);
        // Alpha has to be above the threshold: a cutoff of 0.2 gives 51, so alpha 51 is outside
        // the shape and 52 inside. The loop starts at 3 and steps by 4 to touch just the alpha
        // bytes.
        const int threshold = static_cast<int>(std::floor(std::clamp(cutoff, 0.0f, 1.0f) * 255));
        for (std::size_t i = 3; i < shape.size(); i += 4)
            shape[i] = source.rgba()[i] > threshold ? 255 : 0;
        entry.texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32,
                                          SDL_TEXTUREACCESS_STATIC, entry.width, entry.height);
        if (entry.texture) {
            SDL_UpdateTexture(entry.texture, nullptr, shape.data(), entry.width * 4);
            m_uploaded.push_back(&source);
            SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        }
        it = m_masks.emplace(std::move(key), entry).first;
    }
    it->second.lastUsed = m_frameNumber;
    w = it->second.width;
    h = it->second.height;
    return it->second.texture;
}

void SdlRenderBackend::Evict() {
    // Sprites shown from the backdrop do not pass through TextureOf, so their textures can age out
    // while still on the screen. They are looked up again when the backdrop is next redrawn.
    const std::int64_t before = m_frameNumber - kEvictAfterFrames;
    EvictOld(m_textures, before);
    EvictOld(m_masks, before);
    EvictOld(m_texts, before);
    std::erase_if(m_textSizes, [before](const auto& e) { return e.second.lastUsed < before; });
}

// ---------------------------------------------------------------- drawing

void SdlRenderBackend::Quad(SDL_Texture* texture, int texW, int texH, Rect area,
                            const ScreenQuad& q, Color tint) {
    // The one place where textured quads reach SDL. `area` is in texture pixels; a null texture
    // means a flat colour. Nothing is drawn for a tint with zero alpha or a quad without size.
    const SDL_Color color = ToSdl(tint);
    if (color.a == 0 || q.size.x <= 0 || q.size.y <= 0) return;
    if (!texture) {
        // Flat: two untextured triangles. (A stretched white texel would vanish under a clip
        // in the software renderer, whose scaled blit clips the source in proportion.)
        auto vertex = [&](float u, float v) {
            Vec2 p = q.Corner(u, v);
            return SDL_Vertex{{p.x, p.y}, color, {0, 0}};
        };
        // Top-left, top-right, bottom-left, bottom-right, as v runs upwards. The two triangles
        // share the edge between vertices 1 and 2. Without a texture SDL uses the renderer's draw
        // blend mode, so that must be back on BLEND whenever a flat quad is drawn.
        const SDL_Vertex vertices[4] = {vertex(0, 1), vertex(1, 1), vertex(0, 0), vertex(1, 0)};
        static const int indices[6] = {0, 1, 2, 2, 1, 3};
        SDL_RenderGeometry(m_renderer, nullptr, vertices, 4, indices, 6);
        return;
    }
    SDL_Rect src{0, 0, texW, texH};
    if (texW > 0 && texH > 0)
        src = {static_cast<int>(std::lround(area.x)), static_cast<int>(std::lround(area.y)),
               static_cast<int>(std::lround(area.width)),
               static_cast<int>(std::lround(area.height))};
    // SDL turns clockwise about a centre measured from the rectangle's top-left corner.
    const SDL_FPoint centre{q.pivot.x * q.size.x, (1 - q.pivot.y) * q.size.y};
    // The quad is placed by its pivot, SDL by the top-left corner. A 100 by 40 quad with pivot
    // (0.25, 0) at (200, 300) has its centre of rotation at (25, 40) and so its corner at (175,
    // 260).
    const SDL_FRect dst{q.position.x - centre.x, q.position.y - centre.y, q.size.x, q.size.y};
    const int flip = (q.flipX ? SDL_FLIP_HORIZONTAL : 0) | (q.flipY ? SDL_FLIP_VERTICAL : 0);
    // Colour and alpha belong to the texture and stay set. Cached textures are shared between
    // draws, so both are set each time, or a sprite would inherit the tint of the one before.
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
    SDL_RenderCopyExF(m_renderer, texture, &src, &dst, -q.rotation, &centre,
                      static_cast<SDL_RendererFlip>(flip));
}

void SdlRenderBackend::SpriteQuad(const Sprite* sprite, const Texture* texture, const ScreenQuad& q,
                                  Color tint) {
    // The sprite's texture wins over the plain one, and with neither the quad is flat. A texture
    // rectangle without size stands for the whole texture.
    const Texture* source = sprite && sprite->texture ? sprite->texture.get() : texture;
    if (!source) {
        Quad(nullptr, 0, 0, {}, q, tint);
        return;
    }
    Rect area{0, 0, static_cast<float>(source->width()), static_cast<float>(source->height())};
    if (sprite && sprite->texture && sprite->textureRect.width > 0 &&
        sprite->textureRect.height > 0)
        area = sprite->textureRect;
    // An empty frame (a vignette at rest) would cost a full-screen blend for nothing.
    if (Transparent(*source, area)) return;
    int w = 0, h = 0;
    SDL_Texture* t = TextureOf(*source, w, h);
    if (!t) return;
    Quad(t, w, h, area, q, tint);
}

bool SdlRenderBackend::Transparent(const Texture& texture, const Rect& area) {
    const int x0 = std::clamp(static_cast<int>(std::lround(area.x)), 0, texture.width());
    const int y0 = std::clamp(static_cast<int>(std::lround(area.y)), 0, texture.height());
    const int x1 =
        std::clamp(static_cast<int>(std::lround(area.x + area.width)), x0, texture.width());
    const int y1 =
        std::clamp(static_cast<int>(std::lround(area.y + area.height)), y0, texture.height());
    // The answer is remembered per texture and pixel area, as in "7:0:0:64:32", because looking
    // through the pixels each frame would cost more than the blend it saves. It is asked before
    // TextureOf, so an empty picture is not uploaded for this draw.
    m_key = std::to_string(texture.id());
    for (int v : {x0, y0, x1, y1}) m_key += ':' + std::to_string(v);
    if (auto it = m_transparent.find(m_key); it != m_transparent.end()) return it->second;
    const bool clear = texture.ClearIn(x0, y0, x1, y1);
    m_transparent.emplace(m_key, clear);
    m_uploaded.push_back(&texture);  // looked at, maybe painted for it: dropped at the end too
    return clear;
}

void SdlRenderBackend::ApplyClip(const Clip& clip) {
    // Everything stays inside the letterboxed picture, clipped or not.
    const SDL_Rect view = ViewportBox(m_frame.viewport, m_outW, m_outH);
    // Reads m_frame and the output size, so BeginFrame sets those before its first call. SDL
    // resets the clip when the target becomes a texture, so it has to be applied again after such
    // a switch.
    SDL_Rect r = view;
    if (clip.clipped) {
        const SDL_Rect box = PixelBox(clip.rect, m_outW, m_outH);
        if (!SDL_IntersectRect(&box, &view, &r)) r = {};
    }
    // An empty clip rectangle turns clipping off in SDL: keep one offscreen pixel instead.
    if (r.w == 0 || r.h == 0) r = {-1, -1, 1, 1};
    SDL_RenderSetClipRect(m_renderer, &r);
}

void SdlRenderBackend::BeginFrame(const FrameInfo& frame) {
    m_frame = frame;
    ++m_frameNumber;
    // Eviction walks whole caches, so it runs once in 60 frames; an entry may outlive its limit by
    // up to that long.
    if (m_frameNumber % 60 == 0) Evict();
    SDL_GetRendererOutputSize(m_renderer, &m_outW, &m_outH);
    // The picture is cleared with the first draw: a backdrop copied whole leaves only the bars.
    const SDL_Color c = ToSdl(frame.clearColor);
    const SDL_Rect vp = ViewportBox(frame.viewport, m_outW, m_outH);
    ApplyClip({});
    m_maskCount = 0;
    m_maskShapes.clear();

    // A new size, letterbox or background makes the backdrop stale.
    const SDL_Rect cached = ViewportBox(m_cacheFrame.viewport, m_cacheW, m_cacheH);
    // Compared in whole pixels and 8-bit colour, as they reach the screen: a viewport that moves
    // by less than the rounding keeps the backdrop. Clearing the keys is enough to make the next
    // flush redraw it.
    if (m_cacheW != m_outW || m_cacheH != m_outH || !SDL_RectEquals(&cached, &vp) ||
        !(ToSdl(m_cacheFrame.clearColor).r == c.r && ToSdl(m_cacheFrame.clearColor).g == c.g &&
          ToSdl(m_cacheFrame.clearColor).b == c.b && ToSdl(m_cacheFrame.clearColor).a == c.a))
        m_cacheKeys.clear();
    // The last frame's keys become the ones to compare with; swapping keeps the memory of both
    // lists for reuse.
    m_previousKeys.swap(m_keys);
    m_keys.clear();
    m_pending.clear();
    // m_leading means the window is not yet cleared and sprites may still be queued; m_recording
    // means keys are still noted. They end separately: keys go on being noted after the run has
    // broken, so that the next frame can see what stood still.
    m_leading = true;
    m_recording = true;
    m_cacheRun = !m_cacheKeys.empty();
    m_cacheMatched = 0;
    m_stableRun = true;
    m_backdropUsed = 0;
    if (!kBackdrop) {
        m_recording = false;
        FlushLeading();  // nothing pending: the picture is cleared now
    }
}

bool SdlRenderBackend::DrawKey::operator==(const DrawKey& o) const {
    // Sprites are compared by address and numbers exactly, so the slightest movement counts as a
    // change. Clip and mask are left out because Leading admits neither, and the drawing order is
    // the place in the list.
    return sprite == o.sprite && Same(quad.position, o.quad.position) &&
           Same(quad.size, o.quad.size) && Same(quad.pivot, o.quad.pivot) &&
           quad.rotation == o.quad.rotation && quad.flipX == o.quad.flipX &&
           quad.flipY == o.quad.flipY && tint.r == o.tint.r && tint.g == o.tint.g &&
           tint.b == o.tint.b && tint.a == o.tint.a;
}

bool SdlRenderBackend::Leading(const SpriteDraw& d) {
    // Returns true when the sprite was queued and false when the caller has to draw it now. Take
    // still sprites A, B, C and a moving D. In the first frame nothing matches, and all are drawn
    // directly. In the second A, B, C match the frame before and are queued; D flushes them into
    // the backdrop. In the third they match the backdrop's own keys, and one copy replaces three
    // draws.
    if (!m_recording) return false;
    const bool plain = !d.clip.clipped && d.mask == MaskInteraction::None;
    // A clipped or masked sprite, or one past the limit, ends the noting for the rest of the
    // frame. Going on would leave a gap, and later keys would no longer line up by index.
    if (!plain || m_keys.size() >= kMaxLeading) {
        m_recording = false;
        FlushLeading();
        return false;
    }
    const std::size_t i = m_keys.size();
    m_keys.push_back({d.sprite, d.quad, d.tint});
    if (!m_leading) return false;
    const DrawKey& key = m_keys.back();
    // Both runs hold only while each sprite so far has matched at its own index. One of them is
    // enough to queue: a match with the backdrop may allow a plain copy, a match with the last
    // frame makes a redraw worthwhile.
    m_cacheRun = m_cacheRun && i < m_cacheKeys.size() && m_cacheKeys[i] == key;
    if (m_cacheRun) ++m_cacheMatched;
    m_stableRun = m_stableRun && i < m_previousKeys.size() && m_previousKeys[i] == key;
    if (m_cacheRun || m_stableRun) {
        m_pending.push_back(d);
        return true;
    }
    FlushLeading();  // the run ends before this draw
    return false;
}

void SdlRenderBackend::Clear(bool picture) {
    const SDL_Rect view = ViewportBox(m_frame.viewport, m_outW, m_outH);
    // The bars lie outside the picture, so the clip must come off before they are filled.
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    if (picture) {
        SDL_RenderClear(m_renderer);
        const SDL_Color c = ToSdl(m_frame.clearColor);
        SDL_SetRenderDrawColor(m_renderer, c.r, c.g, c.b, c.a);
        SDL_RenderFillRect(m_renderer, &view);
    } else {  // the bars around the picture
        // On an output of 1000 by 960 with the picture at x 230 and 540 wide, the side bars cover
        // 0 to 230 and 770 to 1000, and the top and bottom ones have no height and are skipped.
        // The picture itself is left alone, as the backdrop copy covers it.
        const SDL_Rect bars[4] = {{0, 0, m_outW, view.y},
                                  {0, view.y + view.h, m_outW, m_outH - view.y - view.h},
                                  {0, view.y, view.x, view.h},
                                  {view.x + view.w, view.y, m_outW - view.x - view.w, view.h}};
        for (const SDL_Rect& r : bars)
            if (r.w > 0 && r.h > 0) SDL_RenderFillRect(m_renderer, &r);
    }
    // Flat quads and trails are blended by this mode, so it must not stay on NONE.
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    ApplyClip({});
}

void SdlRenderBackend::FlushLeading() {
    if (!m_leading) return;
    // Turned off first, so the clearing happens once per frame however many draws call this.
    m_leading = false;
    const std::size_t n = m_pending.size();
    if (n == 0) {
        Clear(true);
        return;
    }
    const SDL_Rect view = ViewportBox(m_frame.viewport, m_outW, m_outH);
    // The queue must be exactly what the backdrop holds. With three sprites in it and two queued,
    // the third would otherwise stay on the screen after it was gone.
    const bool cached = n == m_cacheKeys.size() && m_cacheMatched == n && m_backdrop;
    if (!cached) {
        // Redraw the backdrop from the run, which was the same in the frame before.
        int w = 0, h = 0;
        if (m_backdrop) SDL_QueryTexture(m_backdrop, nullptr, nullptr, &w, &h);
        if (!m_backdrop || w != m_outW || h != m_outH) {
            if (m_backdrop) SDL_DestroyTexture(m_backdrop);
            m_backdrop =
                SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  std::max(1, m_outW), std::max(1, m_outH));
        }
        // Without a usable target the queue goes straight to the window. The keys are forgotten,
        // so the next queued run tries for a backdrop again.
        if (!m_backdrop || SDL_SetRenderTarget(m_renderer, m_backdrop) != 0) {
            Clear(true);
            for (const SpriteDraw& d : m_pending) DrawSpriteNow(d);  // drawn one by one
            m_cacheKeys.clear();
            return;
        }
        Clear(true);
        // Queued sprites have no mask, so none of these draws goes through DrawMasked, which would
        // switch the target back to the window halfway.
        for (const SpriteDraw& d : m_pending) DrawSpriteNow(d);
        SDL_SetRenderTarget(m_renderer, nullptr);
        // m_keys may already hold the sprite that ended the run, since Leading notes it before
        // flushing; just the first n belong to the backdrop.
        m_cacheKeys.assign(m_keys.begin(), m_keys.begin() + static_cast<std::ptrdiff_t>(n));
        m_cacheFrame = m_frame;
        m_cacheW = m_outW;
        m_cacheH = m_outH;
    }
    Clear(false);
    // The backdrop already contains the background, so it replaces the picture instead of blending
    // with it.
    SDL_SetTextureBlendMode(m_backdrop, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(m_renderer, m_backdrop, &view, &view);
    m_backdropUsed = static_cast<int>(n);
    m_pending.clear();
}

// Makes the target, or makes it again when the output size has changed, so that the same pixel box
// addresses both it and the window. On failure m_exactMasks goes off, and masking falls back on
// the bounding box from then on.
bool SdlRenderBackend::EnsureTarget(SDL_Texture*& target, bool& ready) {
    int w = 0, h = 0;
    if (target) SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
    if (!target || w != m_outW || h != m_outH) {
        if (target) SDL_DestroyTexture(target);
        target = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   std::max(1, m_outW), std::max(1, m_outH));
        ready = target != nullptr;
        if (!ready) {
            Debug::LogError(std::string("Render: no mask target: ") + SDL_GetError());
            m_exactMasks = false;
        }
    }
    return ready;
}

void SdlRenderBackend::SetMasks(std::span<const MaskShape> masks) {
    m_maskCount = static_cast<int>(masks.size());
    m_maskShapes.assign(masks.begin(), masks.end());
    if (masks.empty()) return;
    // One box around all the masks, for when exact masks are not available. It includes the space
    // between them: masks at x 10 to 30 and 50 to 60 give 10 to 60.
    Rect box = masks[0].quad.Bounds();
    for (const MaskShape& m : masks) {
        Rect b = m.quad.Bounds();
        float x1 = std::max(box.x + box.width, b.x + b.width);
        float y1 = std::max(box.y + box.height, b.y + b.height);
        box.x = std::min(box.x, b.x);
        box.y = std::min(box.y, b.y);
        box.width = x1 - box.x;
        box.height = y1 - box.y;
    }
    m_maskBounds = box;
    if (!m_exactMasks || !EnsureTarget(m_maskTarget, m_maskTargetReady)) return;

    // Draws all the shapes in white on a transparent target, whose alpha then is the union of the
    // masks. The window is not touched, so this can run before the frame's clearing.
    SDL_SetRenderTarget(m_renderer, m_maskTarget);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 0);
    SDL_RenderClear(m_renderer);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    for (const MaskShape& m : masks) {
        if (m.sprite->texture) {
            int w = 0, h = 0;
            SDL_Texture* t = MaskTextureOf(*m.sprite, m.alphaCutoff, w, h);
            Rect area = m.sprite->textureRect;
            // An empty texture rectangle means the whole texture, as in SpriteQuad.
            if (area.width <= 0 || area.height <= 0)
                area = {0, 0, static_cast<float>(w), static_cast<float>(h)};
            if (t) Quad(t, w, h, area, m.quad, Color::white());
        } else {
            Quad(nullptr, 0, 0, {}, m.quad, Color::white());
        }
    }
    SDL_SetRenderTarget(m_renderer, nullptr);
}

void SdlRenderBackend::DrawMasked(const SpriteDraw& d) {
    Rect area = d.quad.Bounds();
    if (d.clip.clipped) area = Intersect(area, d.clip.rect);
    const SDL_Rect r = PixelBox(area, m_outW, m_outH);
    // The work is limited to the pixels the sprite can touch; a sprite off the output costs no
    // target switch.
    if (r.w == 0 || r.h == 0 || !EnsureTarget(m_scratch, m_scratchReady)) return;

    // The sprite alone, premultiplied by its own alpha, then by the mask's.
    SDL_SetRenderTarget(m_renderer, m_scratch);
    SDL_RenderSetClipRect(m_renderer, &r);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 0);
    SDL_RenderFillRect(m_renderer, &r);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    // Blending onto transparent black multiplies the colour by alpha: white at alpha 0.5 is stored
    // as 0.5 with alpha 0.5. The ordinary blend would multiply it again on the window and give
    // 0.25, so the last copy uses m_premultiplied.
    SpriteQuad(d.sprite, nullptr, d.quad, d.tint);
    const int mode = d.mask == MaskInteraction::VisibleInsideMask ? m_maskIn : m_maskOut;
    SDL_SetTextureBlendMode(m_maskTarget, static_cast<SDL_BlendMode>(mode));
    SDL_RenderCopy(m_renderer, m_maskTarget, &r, &r);
    // Back to the window before ApplyClip, or the sprite's clip would be set on the scratch
    // target.
    SDL_SetRenderTarget(m_renderer, nullptr);

    ApplyClip(d.clip);
    SDL_SetTextureBlendMode(m_scratch, static_cast<SDL_BlendMode>(m_premultiplied));
    SDL_RenderCopy(m_renderer, m_scratch, &r, &r);
}

void SdlRenderBackend::DrawSprite(const SpriteDraw& d) {
    if (!Leading(d)) DrawSpriteNow(d);
}

void SdlRenderBackend::DrawSpriteNow(const SpriteDraw& d) {
    // A shortcut that needs no extra target. It takes exactly one mask, because a half-transparent
    // tint would be laid twice where two overlap, and no rotation, because the sprite's box serves
    // as the clip and that is aligned to the window.
    if (d.mask == MaskInteraction::VisibleInsideMask && m_maskCount == 1 && !d.sprite->texture &&
        d.quad.rotation == 0) {
        // Flat colour inside one mask: the mask's shape in that colour, within the sprite's box.
        Rect box = d.quad.Bounds();
        if (d.clip.clipped) box = Intersect(box, d.clip.rect);
        ApplyClip({true, box});
        const MaskShape& m = m_maskShapes[0];
        int w = 0, h = 0;
        SDL_Texture* t =
            m.sprite->texture ? MaskTextureOf(*m.sprite, m.alphaCutoff, w, h) : nullptr;
        Rect area = m.sprite->textureRect;
        if (area.width <= 0 || area.height <= 0)
            area = {0, 0, static_cast<float>(w), static_cast<float>(h)};
        // A mask whose texture could not be made draws nothing; passing null on would fill its
        // whole quad with the colour.
        if (t || !m.sprite->texture) Quad(t, w, h, area, m.quad, d.tint);
        return;
    }
    if (d.mask != MaskInteraction::None && m_maskCount > 0) {
        if (m_exactMasks && m_maskTargetReady) {
            DrawMasked(d);
            return;
        }
        // Without exact masks, a sprite visible inside is cut to the box around the masks, while
        // one visible outside falls through and is drawn whole.
        if (d.mask == MaskInteraction::VisibleInsideMask) {
            Clip clip{true, d.clip.clipped ? Intersect(d.clip.rect, m_maskBounds) : m_maskBounds};
            ApplyClip(clip);
            SpriteQuad(d.sprite, nullptr, d.quad, d.tint);
            return;
        }
    } else if (d.mask == MaskInteraction::VisibleInsideMask) {
        return;  // inside no mask at all
    }
    ApplyClip(d.clip);
    SpriteQuad(d.sprite, nullptr, d.quad, d.tint);
}

void SdlRenderBackend::DrawImage(const ImageDraw& d) {
    // Even an image that turns out to be transparent ends the run of leading sprites; sprites that
    // come after it are drawn directly.
    FlushLeading();
    ApplyClip(d.clip);
    SpriteQuad(d.sprite, d.texture, d.quad, d.tint);
}

void SdlRenderBackend::DrawTrail(const TrailDraw& d) {
    const std::size_t n = d.points.size();
    FlushLeading();
    // Two points are needed for a strip, and the fade below divides by n - 1.
    if (n < 2 || d.width <= 0) return;
    m_vertices.clear();
    m_indices.clear();
    const float half = d.width / 2;
    Vec2 normal{0, 1};
    for (std::size_t i = 0; i < n; ++i) {
        // The direction at a point runs from its earlier to its later neighbour, which smooths the
        // joints; the two ends use their single neighbour. Points that coincide give no direction
        // and keep the previous normal.
        Vec2 along = d.points[std::min(i + 1, n - 1)] - d.points[i == 0 ? 0 : i - 1];
        if (float len = along.Length(); len > 1e-4f) normal = {-along.y / len, along.x / len};
        // With five points the second has t = 0.25, a quarter of the way from the tail's colour to
        // the head's.
        float t = static_cast<float>(i) / static_cast<float>(n - 1);  // 0 oldest, 1 newest
        Color c{Lerp(d.tailColor.r, d.headColor.r, t), Lerp(d.tailColor.g, d.headColor.g, t),
                Lerp(d.tailColor.b, d.headColor.b, t), Lerp(d.tailColor.a, d.headColor.a, t)};
        const SDL_Color sc = ToSdl(c);
        Vec2 a = d.points[i] + normal * half, b = d.points[i] - normal * half;
        m_vertices.push_back({{a.x, a.y}, sc, {0, 0}});
        m_vertices.push_back({{b.x, b.y}, sc, {0, 0}});
        if (i > 0) {
            // Point i owns vertices 2i and 2i + 1, so two triangles join it to the point before:
            // for i = 1 the indices are 0, 1, 2 and 2, 1, 3.
            int k = static_cast<int>(2 * i);
            for (int idx : {k - 2, k - 1, k, k, k - 1, k + 1}) m_indices.push_back(idx);
        }
    }
    ApplyClip(d.clip);
    SDL_RenderGeometry(m_renderer, nullptr, m_vertices.data(), static_cast<int>(m_vertices.size()),
                       m_indices.data(), static_cast<int>(m_indices.size()));
}

void SdlRenderBackend::EndFrame() {
    // A frame with no draws, or with nothing but queued sprites, has not been cleared or painted
    // until this call. Presenting the result is left to the caller.
    FlushLeading();
    SDL_RenderSetClipRect(m_renderer, nullptr);
    // The list holds plain pointers, so a texture used in a frame must live until here. One that
    // was both checked and uploaded is listed more than once.
    for (const Texture* t : m_uploaded) t->ReleasePixels();
    m_uploaded.clear();
}

}  // namespace engine
