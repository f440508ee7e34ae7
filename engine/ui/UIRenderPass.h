#pragma once
#include <vector>

#include "engine/render/RenderBackend.h"
#include "engine/render/UIPass.h"

namespace engine {

class Canvas;
class Component;
class Engine;
class GameObject;
class Image;
class Text;

// Hands the renderer the UI: the root canvases with their images, texts and world renderers in
// hierarchy order, clipped by the boxes that clip their children. In steady state a frame
// allocates nothing.
class UIRenderPass : public UIPass {
public:
    explicit UIRenderPass(Engine& engine) : m_engine(engine) {}

    void Collect(const Camera* main, std::vector<WorldRenderer*>& drawnWithUI) override;
    void Draw(RenderBackend& backend, std::vector<Vec2>& scratch) override;

private:
    void Visit(GameObject& object, int canvasIndex, int clip,
               std::vector<WorldRenderer*>& drawnWithUI);
    void DrawImage(RenderBackend& backend, Image& image, const ScreenMap& map, const Clip& clip);
    void DrawText(RenderBackend& backend, Text& text, const ScreenMap& map, const Clip& clip);

    struct Item {
        Component* component;
        int kind;  // 0 image, 1 text, 2 world renderer
        int canvas;
        int clip;  // index in m_clips, or -1
    };

    Engine& m_engine;
    std::vector<Canvas*> m_canvases;
    std::vector<Item> m_items;
    std::vector<Clip> m_clips;
};

}  // namespace engine
