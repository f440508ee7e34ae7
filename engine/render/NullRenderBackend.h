#pragma once
#include <string>
#include <vector>

#include "engine/render/RenderBackend.h"

namespace engine {

// The headless backend: draws nothing and measures text as fixed-width glyphs (width =
// characters x size x glyphWidth, height = size). With recording on it keeps the calls of the
// last frame for tests.
class NullRenderBackend : public RenderBackend {
public:
    enum class Kind { Sprite, Trail, Image, Text };
    struct Call {
        Kind kind = Kind::Sprite;
        const GameObject* source = nullptr;
        const Sprite* sprite = nullptr;
        const Texture* texture = nullptr;
        ScreenQuad quad;
        Color color;
        int sortingOrder = 0;
        MaskInteraction mask = MaskInteraction::None;
        Clip clip;
        std::string text;
        float pixelSize = 0;
        bool bold = false, italic = false;
        std::vector<Vec2> points;
        float width = 0;
    };

    bool recording = false;
    bool draws() const override { return recording; }
    float glyphWidth = 0.5f;

    const std::vector<Call>& calls() const { return m_calls; }
    std::vector<const Call*> CallsOf(Kind kind) const;
    const std::vector<MaskShape>& masks() const { return m_masks; }
    const FrameInfo& frame() const { return m_frame; }
    int frames() const { return m_frames; }

    Vec2 MeasureText(std::string_view utf8, float size, bool bold, bool italic) override;
    void BeginFrame(const FrameInfo& frame) override;
    void SetMasks(std::span<const MaskShape> masks) override;
    void DrawSprite(const SpriteDraw& d) override;
    void DrawTrail(const TrailDraw& d) override;
    void DrawImage(const ImageDraw& d) override;
    void DrawText(const TextDraw& d) override;
    void EndFrame() override {}

private:
    std::vector<Call> m_calls;
    std::vector<MaskShape> m_masks;
    FrameInfo m_frame;
    int m_frames = 0;
};

}  // namespace engine
