#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Camera;
class RenderBackend;
class WorldRenderer;

// What a layer above the renderer (the UI) hands it each frame, in render's own terms. The
// renderer asks for it after it has found the cameras and draws it after the world.
class UIPass {
public:
    virtual ~UIPass() = default;
    // Gathers this frame's elements under the main camera (which may be null) and lists the
    // world renderers placed under a canvas: they are drawn with the UI, not in the world.
    virtual void Collect(const Camera* main, std::vector<WorldRenderer*>& drawnWithUI) = 0;
    // Draws what Collect gathered, in order; `scratch` is the renderer's reused point buffer.
    virtual void Draw(RenderBackend& backend, std::vector<Vec2>& scratch) = 0;
};

}  // namespace engine
