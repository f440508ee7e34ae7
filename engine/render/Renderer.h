#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/PlaceBits.h"
#include "engine/core/Service.h"
#include "engine/render/RenderBackend.h"

namespace engine {

class Camera;
class Engine;
class SpriteMask;
struct Sprite;
class Transform;
class UIPass;
class WorldRenderer;

// Draws each frame in the Render hook: the world renderers seen by the main camera in sorting
// order (then creation order), then what the UI pass hands it (the canvases). Before
// drawing it works out, for every world renderer, whether any enabled camera sees it, and
// tells the components of a renderer's object through OnBecameInvisible when it stops being
// seen (moved out of view, disabled, deactivated). That runs headless too, for the renderers
// whose object has a component listening for it. The default
// backend is a NullRenderBackend. In steady state a frame allocates nothing.
class Renderer : public Service {
public:
    explicit Renderer(Engine& engine);
    ~Renderer() override;
    static Renderer& Of(Engine& engine);

    RenderBackend& backend() { return *m_backend; }
    RenderBackend& SetBackend(std::unique_ptr<RenderBackend> backend);
    template <class T, class... Args>
    T& UseBackend(Args&&... args) {
        auto b = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *b;
        SetBackend(std::move(b));
        return ref;
    }

    // The first enabled camera marked main, in object order, found without allocating.
    // Cameras tell the renderer when they are enabled and disabled.
    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    Camera* mainCamera();

    void Render() override;

    // The UI hands its drawing over here when it starts; it lives as long as the engine.
    void SetUIPass(UIPass* pass) { m_uiPass = pass; }

    // Whether any camera enabled at the last rendered frame sees the renderer where it is now.
    bool SeenByLastViews(const WorldRenderer& r) const;

    void Add(WorldRenderer* r);
    void Remove(WorldRenderer* r);
    // A followed renderer switched on: off ones are not looked at until then.
    void Wake(const WorldRenderer& r);
    void Add(SpriteMask* m);
    void Remove(SpriteMask* m);

private:
    void CollectCameras();
    void CollectUI();
    void UpdateVisibility();
    void FollowWatched();
    void See(WorldRenderer* r);
    bool ViewsAsBefore();
    void DrawWorld();
    void DrawUI();

    struct Sorted {
        int order;
        std::uint64_t serial;
        WorldRenderer* renderer;
    };

    Engine& m_engine;
    std::unique_ptr<RenderBackend> m_backend;
    std::vector<WorldRenderer*>
        m_renderers;  // creation order; removed ones are null until compacted
    std::vector<SpriteMask*> m_masks;
    bool m_compact = false;
    // Renderers still to be asked BeforeRender (those that override it), in creation order.
    std::vector<WorldRenderer*> m_beforeRender;
    // Headless, only renderers whose object listens for OnBecameInvisible are followed; the
    // list is made again when renderers or listeners come or go.
    // A watched sprite keeps what it was seen from: while its renderer's state, its sprite, its
    // transform and the views are all as they were, it is seen as it was.
    struct Watched {
        WorldRenderer* renderer;
        const Transform* transform;
        const Sprite* const* sprite;  // the renderer's sprite field; null for other renderers
        const Sprite* seenSprite = nullptr;
        std::uint64_t seenVersion = 0;
        bool seenOn = false;
        bool seen = false;  // the above hold the last pass's inputs
    };
    std::vector<Watched> m_watched;
    // One bit per followed renderer, in its order: clear while it is off and seen off, when
    // nothing of it can change what the pass tells.
    PlaceBits m_awake;
    std::vector<Camera*> m_lastCameras;
    std::vector<Rect> m_lastViews;
    Camera* m_lastMainSeen = nullptr;
    bool m_watchedStale = true;
    std::uint64_t m_watchedListenerChanges = 0;
    std::uint64_t m_nextSerial = 1;
    std::int64_t m_frame = 0;

    std::vector<Camera*> m_enabledCameras;
    std::vector<Camera*> m_cameras;
    std::vector<Rect> m_views;
    Camera* m_main = nullptr;
    Weak<Camera> m_lastMain;
    UIPass* m_uiPass = nullptr;
    std::vector<WorldRenderer*> m_drawnWithUI;
    std::vector<Sorted> m_sorted;
    std::vector<MaskShape> m_maskShapes;
    std::vector<WorldRenderer*> m_becameInvisible;
    std::vector<Vec2> m_scratch;
};

}  // namespace engine
