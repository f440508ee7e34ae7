#pragma once
#include <span>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/ScreenGeometry.h"

namespace engine {

class GameObject;
struct Sprite;
class Texture;

// How a sprite meets the frame's sprite masks.
enum class MaskInteraction { None, VisibleInsideMask, VisibleOutsideMask };

struct FrameInfo {
    Vec2 screenSize;   // window pixels
    Rect viewport;     // the letterboxed area the game fills
    Color clearColor;  // inside the viewport; outside is black
};

// Drawn only inside the clip rectangle when clipped (window pixels, window-aligned).
struct Clip {
    bool clipped = false;
    Rect rect;
};

struct MaskShape {
    const GameObject* source = nullptr;
    const Sprite* sprite = nullptr;
    ScreenQuad quad;
    float alphaCutoff = 0.2f;  // texels at or below it are outside the shape
};

struct SpriteDraw {
    const GameObject* source = nullptr;
    const Sprite* sprite = nullptr;  // never null
    ScreenQuad quad;
    Color tint;  // channels clamped to 0..1
    int sortingOrder = 0;
    MaskInteraction mask = MaskInteraction::None;
    Clip clip;
};

// A UI rectangle: a sprite, a texture, or (neither) a flat colour.
struct ImageDraw {
    const GameObject* source = nullptr;
    const Sprite* sprite = nullptr;
    const Texture* texture = nullptr;
    ScreenQuad quad;
    Color tint;  // clamped
    Clip clip;
};

// One run of text in one style, on one line. The quad is the run's box, pivot at its
// top-left; the glyphs are scaled to fill it.
struct TextDraw {
    const GameObject* source = nullptr;
    std::string_view text;  // UTF-8, valid only during the call
    ScreenQuad quad;
    float pixelSize = 0;  // font size in window pixels
    Color color;          // clamped
    bool bold = false, italic = false;
    Clip clip;
};

// A trail as a strip along its points, oldest first.
struct TrailDraw {
    const GameObject* source = nullptr;
    std::span<const Vec2> points;  // window pixels, valid only during the call
    float width = 0;               // pixels
    Color headColor, tailColor;    // newest end, oldest end; clamped
    int sortingOrder = 0;
    Clip clip;
};

// Text measurement in the caller's units: the width grows linearly with the size; the height
// is the line height for that size (also for an empty text).
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual Vec2 MeasureText(std::string_view utf8, float size, bool bold, bool italic) = 0;
};

// What the renderer feeds each frame: BeginFrame, SetMasks, the world in sorting order, the
// UI in hierarchy order, EndFrame.
class RenderBackend : public TextMeasurer {
public:
    virtual void BeginFrame(const FrameInfo& frame) = 0;
    virtual void SetMasks(std::span<const MaskShape> masks) = 0;
    virtual void DrawSprite(const SpriteDraw& d) = 0;
    virtual void DrawTrail(const TrailDraw& d) = 0;
    virtual void DrawImage(const ImageDraw& d) = 0;
    virtual void DrawText(const TextDraw& d) = 0;
    virtual void EndFrame() = 0;
    // False when nothing looks at the frame (a headless run): the renderer then only keeps
    // visibility up to date and skips building the draws.
    virtual bool draws() const { return true; }
};

}  // namespace engine
