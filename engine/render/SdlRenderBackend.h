#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/RenderBackend.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;
typedef struct _TTF_Font TTF_Font;

namespace engine {

// Where the text faces live: regular, bold, and the oblique pair (empty when missing; the
// renderer then slants the upright face).
struct FontFiles {
    std::string regular, bold, italic, boldItalic;
    static FontFiles Find();  // DejaVu Sans in the usual font folders, or $TSUBARO_FONT_DIR
    bool found() const { return !regular.empty() && !bold.empty(); }
};

// Draws the frame with an SDL_Renderer it does not own: textured quads as turned, flipped and
// tinted texture copies, flat quads and trails as coloured triangles, text through SDL_ttf.
// Textures are uploaded once per engine Texture id; text is cached per string, size and style
// (drawn in white, tinted when copied). Entries not used for a few seconds are dropped.
// Text whose size keeps changing (a popup that grows and shrinks) is drawn, while it changes,
// from the next larger size on a coarse scale, and at its own size again once it holds still:
// each whole pixel size would otherwise open a face and rasterise every glyph again.
//
// Sprite masks are exact on renderers with custom blend modes (OpenGL, GLES, Direct3D,
// Metal): the union of the masks is drawn into a target texture, and each masked sprite is
// drawn alone into a second one, multiplied by the mask's alpha (or its complement) and
// composited premultiplied. The software renderer has no such blend modes: there a sprite
// visible inside masks is clipped to the box around them, one visible outside is drawn
// whole. A flat sprite inside a single mask (a glow in a fighter's shape) is exact on every
// renderer: it is the mask's own shape drawn in the sprite's colour, cut to the sprite's box.
//
// Nothing is drawn outside the frame's viewport: the letterbox bars stay black.
//
// A software rasteriser spends most of a frame blending: the leading world sprites that are
// drawn exactly as in the frame before (the still scenery behind the duel) are kept in one
// backdrop texture, copied whole while they stay the same and redrawn when one of them
// changes (not in the browser, where a switch of render target stalls the frame). Sprites
// whose pixels are all transparent are not drawn at all.
class SdlRenderBackend : public RenderBackend {
public:
    static constexpr int kEvictAfterFrames = 300;

    explicit SdlRenderBackend(SDL_Renderer* renderer, FontFiles fonts = FontFiles::Find());
    ~SdlRenderBackend() override;
    SdlRenderBackend(const SdlRenderBackend&) = delete;
    SdlRenderBackend& operator=(const SdlRenderBackend&) = delete;

    SDL_Renderer* renderer() const { return m_renderer; }
    bool hasFonts() const { return m_measure[0] != nullptr; }
    bool exactMasks() const { return m_exactMasks; }
    int cachedTextures() const { return static_cast<int>(m_textures.size()); }
    int cachedTexts() const { return static_cast<int>(m_texts.size()); }
    int openFaces() const { return static_cast<int>(m_faces.size()); }
    // Frames a changing text must hold its size before it is drawn at that size again.
    static constexpr int kTextSettleFrames = 8;
    // The size a changing text is drawn at: the first on the coarse scale not below `pixels`.
    static int ChangingTextPixels(int pixels);
    // Leading world sprites served from the backdrop in the last frame (0: drawn one by one).
    int backdropDraws() const { return m_backdropUsed; }
    // Text smaller than this many pixels cannot be read and is not drawn.
    static constexpr int kMinTextPixels = 7;

    Vec2 MeasureText(std::string_view utf8, float size, bool bold, bool italic) override;
    void BeginFrame(const FrameInfo& frame) override;
    void SetMasks(std::span<const MaskShape> masks) override;
    void DrawSprite(const SpriteDraw& d) override;
    void DrawTrail(const TrailDraw& d) override;
    void DrawImage(const ImageDraw& d) override;
    void DrawText(const TextDraw& d) override;
    // Leaves the picture in the renderer; presenting it is the window's job.
    void EndFrame() override;

private:
    struct CachedTexture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        std::int64_t lastUsed = 0;
    };
    static constexpr int kMeasureSize = 64;  // pixels of the faces used for measuring
    // Textures whose pixels were read this frame (uploads, masks, clear-area checks): at its
    // end they drop their own copy (lazy art paints again if asked), so a window holds its
    // art once, in SDL.
    std::vector<const Texture*> m_uploaded;

    TTF_Font* OpenFace(int style, int pixelSize);
    int TextPixels(const TextDraw& d, int pixels);
    TTF_Font* Face(bool bold, bool italic, int pixelSize);
    SDL_Texture* TextureOf(const Texture& texture, int& w, int& h);
    SDL_Texture* MaskTextureOf(const Sprite& sprite, float cutoff, int& w, int& h);
    // Draws a textured quad (null texture: white) tinted, the texture area in pixels.
    void Quad(SDL_Texture* texture, int texW, int texH, Rect area, const ScreenQuad& q, Color tint);
    void SpriteQuad(const Sprite* sprite, const Texture* texture, const ScreenQuad& q, Color tint);
    void ApplyClip(const Clip& clip);
    void DrawSpriteNow(const SpriteDraw& d);
    // The backdrop: deferred leading draws, then the cached texture or the draws themselves.
    struct DrawKey {
        const Sprite* sprite = nullptr;
        ScreenQuad quad;
        Color tint;
        bool operator==(const DrawKey& o) const;
    };
    bool Leading(const SpriteDraw& d);
    void FlushLeading();
    void Clear(bool picture);  // the whole target, or only the bars around the picture
    bool Transparent(const Texture& texture, const Rect& area);
    bool EnsureTarget(SDL_Texture*& target, bool& ready);
    void DrawMasked(const SpriteDraw& d);
    void Evict();

    SDL_Renderer* m_renderer;
    FontFiles m_fonts;
    TTF_Font* m_measure[4] = {};  // regular, bold, italic, bold italic at kMeasureSize
    bool m_measureTried[4] = {};  // the italic ones are opened when first asked for
    bool m_slantItalic[2] = {};   // no oblique face: the upright one is slanted
    bool m_ttfInitialised = false;
    std::unordered_map<std::uint64_t, TTF_Font*> m_faces;  // style and size
    std::unordered_map<std::uint64_t, CachedTexture> m_textures;
    std::unordered_map<std::string, CachedTexture> m_masks;  // texture id and cutoff
    std::unordered_map<std::string, CachedTexture> m_texts;
    struct TextSize {
        int pixels = 0;
        std::int64_t lastUsed = 0, changed = 0;
    };
    std::unordered_map<std::string, TextSize> m_textSizes;  // source, style and string
    std::string m_key;
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;

    FrameInfo m_frame;
    std::int64_t m_frameNumber = 0;
    int m_outW = 0, m_outH = 0;
    bool m_exactMasks = false;
    int m_maskCount = 0;
    Rect m_maskBounds;
    SDL_Texture* m_maskTarget = nullptr;
    SDL_Texture* m_scratch = nullptr;
    bool m_maskTargetReady = false, m_scratchReady = false;
    int m_maskIn = 0, m_maskOut = 0, m_premultiplied = 0;  // SDL_BlendMode
    std::vector<MaskShape> m_maskShapes;

    std::unordered_map<std::string, bool> m_transparent;  // texture id and area
    SDL_Texture* m_backdrop = nullptr;
    bool m_leading = false;    // still in the frame's leading run of plain sprites
    bool m_recording = false;  // still noting the frame's plain sprites for the next frame
    bool m_cacheRun = false, m_stableRun = false;
    std::size_t m_cacheMatched = 0;
    std::vector<SpriteDraw> m_pending;
    std::vector<DrawKey> m_keys, m_previousKeys, m_cacheKeys;
    FrameInfo m_cacheFrame;
    int m_cacheW = 0, m_cacheH = 0;
    int m_backdropUsed = 0;
};

}  // namespace engine
