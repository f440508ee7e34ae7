/*
 * Runs one frame in a fixed order: cameras and their views, then who is seen, then masks, world
 * sprites and UI into the backend. Renderers and masks are held as raw pointers, added and removed
 * from outside; a removed one leaves a null slot until the next frame compacts the lists. With a
 * backend that draws, every renderer is checked against the views; without one, only those whose
 * object listens for going out of view are, and a sprite with unchanged inputs is skipped. The
 * collected views stay after the frame, so later questions about visibility are answered from
 * them.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/UIPass.h"
#include "engine/render/WorldRenderer.h"

namespace engine {

// Starting on the null backend means m_backend is never null, so no other method has to check it.
Renderer::Renderer(Engine& engine)
    : m_engine(engine), m_backend(std::make_unique<NullRenderBackend>()) {}

Renderer::~Renderer() = default;

Renderer& Renderer::Of(Engine& engine) {
    return engine.GetService<Renderer>();
}

// Null puts the headless backend back. The old backend is destroyed here, so references to it end
// with this call. The watched list is made again because its remembered inputs belong to headless
// passes only.
RenderBackend& Renderer::SetBackend(std::unique_ptr<RenderBackend> backend) {
    m_backend = backend ? std::move(backend) : std::make_unique<NullRenderBackend>();
    m_watchedStale = true;
    return *m_backend;
}

void Renderer::Add(WorldRenderer* r) {
    // Serials start at 1 and only grow, so they give creation order and break ties between equal
    // sorting orders in DrawWorld.
    r->m_serial = m_nextSerial++;
    m_renderers.push_back(r);
    if (!r->m_noBeforeRender) m_beforeRender.push_back(r);
    m_watchedStale = true;
}

// Slots are nulled, not erased: an index loop in UpdateVisibility may be under way, and erasing
// would shift the entries it has still to visit. Render and UpdateVisibility drop the nulls later.
void Renderer::Remove(WorldRenderer* r) {
    for (auto& slot : m_renderers)
        if (slot == r) slot = nullptr;
    for (auto& slot : m_beforeRender)
        if (slot == r) slot = nullptr;
    for (Watched& w : m_watched)
        if (w.renderer == r) w.renderer = nullptr;
    m_compact = true;
    m_watchedStale = true;
}

void Renderer::Wake(const WorldRenderer& r) {
    // A slot of -1 (not followed) turns into a huge number and fails the size test. The pointer
    // comparison catches a slot number left from an earlier list.
    const auto slot = static_cast<std::size_t>(r.m_watchedSlot);
    if (slot < m_watched.size() && m_watched[slot].renderer == &r) m_awake.Set(slot, true);
}

void Renderer::Add(SpriteMask* m) {
    m_masks.push_back(m);
}

void Renderer::Remove(SpriteMask* m) {
    for (auto& slot : m_masks)
        if (slot == m) slot = nullptr;
    m_compact = true;
}

void Renderer::Render() {
    if (m_compact) {
        m_renderers.erase(std::remove(m_renderers.begin(), m_renderers.end(), nullptr),
                          m_renderers.end());
        m_masks.erase(std::remove(m_masks.begin(), m_masks.end(), nullptr), m_masks.end());
        m_compact = false;
    }
    // Frame numbers start at 1 here, and CollectUI uses them as stamps that need no clearing.
    ++m_frame;
    CollectCameras();
    // Headless, neither masks nor UI are collected; visibility still runs because
    // OnBecameInvisible is owed to listeners.
    if (!m_backend->draws()) {
        UpdateVisibility();
        return;
    }
    CollectUI();
    UpdateVisibility();

    // Without a main camera the frame is 1080 x 1920 and black: no world is drawn, but the UI
    // still is.
    FrameInfo frame{{kReferenceWidth, kReferenceHeight},
                    {0, 0, kReferenceWidth, kReferenceHeight},
                    Color::black()};
    if (m_main)
        frame = {{m_main->screenWidth(), m_main->screenHeight()},
                 m_main->viewport(),
                 m_main->backgroundColor};
    m_backend->BeginFrame(frame);
    DrawWorld();
    DrawUI();
    m_backend->EndFrame();
}

// Keeps the list sorted by object serial, whatever the order of enabling: with 3 and 7 present, 5
// goes between them. That order decides which main camera wins.
void Renderer::AddCamera(Camera* camera) {
    auto by = [](const Camera* a, const Camera* b) {
        return a->gameObject().serial() < b->gameObject().serial();
    };
    m_enabledCameras.insert(
        std::upper_bound(m_enabledCameras.begin(), m_enabledCameras.end(), camera, by), camera);
}

void Renderer::RemoveCamera(Camera* camera) {
    m_enabledCameras.erase(std::remove(m_enabledCameras.begin(), m_enabledCameras.end(), camera),
                           m_enabledCameras.end());
    if (m_main == camera) m_main = nullptr;
    std::erase(m_cameras, camera);
}

// The camera remembered from the last search or frame is checked again before use, so one switched
// off or no longer main leads to a new walk. Returns null when none qualifies.
Camera* Renderer::mainCamera() {
    if (Camera* c = m_lastMain.get(); c && c->isMain && c->isActiveAndEnabled()) return c;
    m_lastMain = Weak<Camera>();
    for (Camera* cam : m_enabledCameras)
        if (cam->isMain && cam->isActiveAndEnabled()) {
            m_lastMain = cam;
            return cam;
        }
    return nullptr;
}

void Renderer::CollectCameras() {
    m_cameras.clear();
    m_views.clear();
    m_main = nullptr;
    // Enabled cameras register themselves, in the order they were created.
    for (Camera* cam : m_enabledCameras) {
        if (!cam->isActiveAndEnabled()) continue;
        m_cameras.push_back(cam);
        // m_views runs parallel to m_cameras: See relies on view k belonging to camera k.
        m_views.push_back(cam->WorldViewRect());
        if (!m_main && cam->isMain) m_main = cam;
    }
    m_lastMain = m_main;
}

void Renderer::CollectUI() {
    m_drawnWithUI.clear();
    if (!m_uiPass) return;
    m_uiPass->Collect(m_main, m_drawnWithUI);
    // A renderer stamped with this frame is drawn by the UI pass, and DrawWorld leaves it out so
    // it is not drawn twice.
    for (WorldRenderer* w : m_drawnWithUI) w->m_uiFrame = m_frame;
}

bool Renderer::SeenByLastViews(const WorldRenderer& r) const {
    Rect bounds;
    if (!r.isActiveAndEnabled() || !r.WorldBounds(bounds)) return false;
    for (const Rect& view : m_views)
        if (view.Overlaps(bounds)) return true;
    return false;
}

void Renderer::FollowWatched() {
    m_watched.clear();
    m_watchedStale = false;
    m_watchedListenerChanges = m_engine.invisibleListenerChanges();
    for (WorldRenderer* r : m_renderers) {
        if (!r) continue;
        if (r->gameObject().invisibleListeners() > 0) {
            // Only sprite renderers get a sprite pointer, and only entries with one can be skipped
            // as unchanged. The others are looked at in each pass while awake.
            auto* sprite = dynamic_cast<SpriteRenderer*>(r);
            r->m_watchedSlot = static_cast<std::int32_t>(m_watched.size());
            m_watched.push_back({r, &r->transform(), sprite ? &sprite->sprite : nullptr});
        } else {  // nobody listens: not followed, and asked against the last views if asked
            r->m_watchedSlot = -1;
            r->m_visible = r->m_inMainView = r->m_visibleKnown = false;
        }
    }
    // Everyone starts awake with nothing remembered, so the next pass looks at each of them at
    // least once.
    m_awake.Assign(m_watched.size(), true);
    // Room for all of them to leave the view in one frame, made now rather than then.
    if (m_becameInvisible.capacity() < m_watched.size())
        m_becameInvisible.reserve(2 * m_watched.size());
}

bool Renderer::ViewsAsBefore() {
    // The views are compared bit by bit. Values that are equal but stored differently, such as 0
    // and -0, merely cost one more look.
    const bool same = m_main == m_lastMainSeen && m_cameras == m_lastCameras &&
                      m_views.size() == m_lastViews.size() &&
                      (m_views.empty() || std::memcmp(m_views.data(), m_lastViews.data(),
                                                      m_views.size() * sizeof(Rect)) == 0);
    if (!same) {
        m_lastMainSeen = m_main;
        m_lastCameras = m_cameras;
        m_lastViews = m_views;
    }
    return same;
}

void Renderer::See(WorldRenderer* r) {
    if (!r->m_visible && !r->isActiveAndEnabled()) {
        // Off and not seen before: stays unseen, and nothing is told.
        r->m_inMainView = false;
        r->m_visibleKnown = true;
        return;
    }
    Rect bounds;
    bool seen = false, inMain = false;
    if (r->isActiveAndEnabled() && r->WorldBounds(bounds))
        for (std::size_t k = 0; k < m_cameras.size(); ++k)
            if (m_views[k].Overlaps(bounds)) {
                seen = true;
                inMain = inMain || m_cameras[k] == m_main;
            }
    // Only the step from seen to unseen is told. A renderer that was switched off or has no bounds
    // counts as unseen, so it is told once if it was visible before.
    if (r->m_visible && !seen) m_becameInvisible.push_back(r);
    r->m_visible = seen;
    r->m_inMainView = inMain;
    r->m_visibleKnown = true;
}

void Renderer::UpdateVisibility() {
    const double now = m_engine.time();
    // The size is read again each round because BeforeRender may add renderers and move the
    // vector's storage.
    for (std::size_t i = 0; i < m_beforeRender.size(); ++i)
        if (WorldRenderer* r = m_beforeRender[i]; r && !r->m_noBeforeRender) r->BeforeRender(now);
    std::erase_if(m_beforeRender, [](WorldRenderer* r) { return !r || r->m_noBeforeRender; });

    m_becameInvisible.clear();
    // Drawing needs every renderer's view; otherwise only the watched ones matter.
    if (m_backend->draws()) {
        // This pass changes visibility without updating the watched entries, so a later headless
        // pass must build them anew.
        m_watchedStale = true;
        for (std::size_t i = 0; i < m_renderers.size(); ++i)
            if (WorldRenderer* r = m_renderers[i]) See(r);
    } else {
        if (m_watchedStale || m_watchedListenerChanges != m_engine.invisibleListenerChanges())
            FollowWatched();
        const bool sameViews = ViewsAsBefore();
        // In their order, as a walk over all of them would meet them. One that is off once
        // seen off rests: seeing it again would tell nothing until it is switched on.
        for (std::size_t i = m_awake.Next(0); i < m_watched.size(); i = m_awake.Next(i + 1)) {
            Watched& w = m_watched[i];
            WorldRenderer* r = w.renderer;
            if (!r) {
                m_awake.Set(i, false);
                continue;
            }
            const bool on = r->isActiveAndEnabled();
            const Sprite* sprite = w.sprite ? *w.sprite : nullptr;
            // The last result stands only if the views, the on state, the sprite and the transform
            // version are all unchanged; otherwise the inputs are remembered after the new look.
            if (!(sameViews && w.seen && w.sprite && on == w.seenOn && sprite == w.seenSprite &&
                  w.transform->worldVersion() == w.seenVersion)) {
                See(r);
                w.seen = true;
                w.seenOn = on;
                w.seenSprite = sprite;
                w.seenVersion = w.transform->worldVersion();
            }
            if (!on) m_awake.Set(i, false);
        }
    }
    // Told only after all renderers are settled, so a listener that asks about another one gets
    // this frame's answer. Components go by index since a callback may add some.
    for (WorldRenderer* r : m_becameInvisible) {
        GameObject& o = r->gameObject();
        for (std::size_t i = 0; i < o.components().size(); ++i) {
            Component* c = o.components()[i].get();
            if (!c->destroyed()) c->OnBecameInvisible();
        }
    }
}

void Renderer::DrawWorld() {
    m_maskShapes.clear();
    m_sorted.clear();
    if (!m_main) {
        // An empty list is still handed over, so the backend does not keep masks from an earlier
        // call.
        m_backend->SetMasks(m_maskShapes);
        return;
    }
    const ScreenMap map = ScreenMap::Of(*m_main);
    for (SpriteMask* m : m_masks)
        if (m && m->sprite && m->isActiveAndEnabled())
            m_maskShapes.push_back(
                {&m->gameObject(), m->sprite,
                 MakeQuad(ScreenFrame::Of(m->transform(), map), m->sprite->LocalRect()),
                 m->alphaCutoff});
    m_backend->SetMasks(m_maskShapes);

    for (WorldRenderer* r : m_renderers)
        if (r && r->m_inMainView && r->m_uiFrame != m_frame && r->isActiveAndEnabled())
            m_sorted.push_back({r->sortingOrder, r->m_serial, r});
    // Serials differ, so the order is total and a plain sort is repeatable: (order 0, serial 5),
    // (0, 2), (-1, 9) are drawn as 9, 2, 5.
    std::sort(m_sorted.begin(), m_sorted.end(), [](const Sorted& a, const Sorted& b) {
        return a.order != b.order ? a.order < b.order : a.serial < b.serial;
    });
    RenderContext ctx{*m_backend, map, {}, m_scratch};
    for (const Sorted& s : m_sorted) s.renderer->Draw(ctx);
}

void Renderer::DrawUI() {
    if (m_uiPass) m_uiPass->Draw(*m_backend, m_scratch);
}

}  // namespace engine
