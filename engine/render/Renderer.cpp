#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/SpriteMask.h"
#include "engine/render/WorldRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UI.h"

namespace engine {

Renderer::Renderer(Engine& engine)
    : m_engine(engine), m_backend(std::make_unique<NullRenderBackend>()) {}

Renderer::~Renderer() = default;

Renderer& Renderer::Of(Engine& engine) {
    return engine.GetService<Renderer>();
}

RenderBackend& Renderer::SetBackend(std::unique_ptr<RenderBackend> backend) {
    m_backend = backend ? std::move(backend) : std::make_unique<NullRenderBackend>();
    return *m_backend;
}

void Renderer::Add(WorldRenderer* r) {
    r->m_serial = m_nextSerial++;
    m_renderers.push_back(r);
}

void Renderer::Remove(WorldRenderer* r) {
    for (auto& slot : m_renderers)
        if (slot == r) slot = nullptr;
    m_compact = true;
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
    ++m_frame;
    CollectCameras();
    if (!m_backend->draws()) {
        UpdateVisibility();
        return;
    }
    CollectUI();
    UpdateVisibility();

    FrameInfo frame{
        {Canvas::kWidth, Canvas::kHeight}, {0, 0, Canvas::kWidth, Canvas::kHeight}, Color::black()};
    if (m_main)
        frame = {{m_main->screenWidth(), m_main->screenHeight()},
                 m_main->viewport(),
                 m_main->backgroundColor};
    m_backend->BeginFrame(frame);
    DrawWorld();
    DrawUI();
    m_backend->EndFrame();
}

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
        m_views.push_back(cam->WorldViewRect());
        if (!m_main && cam->isMain) m_main = cam;
    }
    m_lastMain = m_main;
}

void Renderer::CollectUI() {
    m_ui.clear();
    m_clips.clear();
    m_canvases = UI::Of(m_engine).SyncCanvases(m_main);
    for (std::size_t i = 0; i < m_canvases.size(); ++i)
        VisitUI(m_canvases[i]->gameObject(), static_cast<int>(i), -1);
}

void Renderer::VisitUI(GameObject& o, int canvas, int clip) {
    UIRect* box = nullptr;
    for (auto& c : o.components()) {
        Component* comp = c.get();
        if (auto* r = dynamic_cast<UIRect*>(comp)) box = r;
        if (!comp->isActiveAndEnabled()) continue;
        if (dynamic_cast<Image*>(comp)) {
            m_ui.push_back({comp, 0, canvas, clip});
        } else if (dynamic_cast<Text*>(comp)) {
            m_ui.push_back({comp, 1, canvas, clip});
        } else if (auto* w = dynamic_cast<WorldRenderer*>(comp)) {
            w->m_uiFrame = m_frame;
            m_ui.push_back({comp, 2, canvas, clip});
        }
    }
    int childClip = clip;
    if (box && box->clipChildren) {
        const ScreenMap& map = m_canvases[static_cast<std::size_t>(canvas)]->screenMap();
        Rect b = MakeQuad(ScreenFrame::Of(o.transform(), map), box->rect()).Bounds();
        if (clip >= 0) b = Intersect(m_clips[static_cast<std::size_t>(clip)].rect, b);
        m_clips.push_back({true, b});
        childClip = static_cast<int>(m_clips.size()) - 1;
    }
    for (GameObject* child : o.children())
        if (child->activeSelf() && !child->destroyed()) VisitUI(*child, canvas, childClip);
}

bool Renderer::SeenByLastViews(const WorldRenderer& r) const {
    Rect bounds;
    if (!r.isActiveAndEnabled() || !r.WorldBounds(bounds)) return false;
    for (const Rect& view : m_views)
        if (view.Overlaps(bounds)) return true;
    return false;
}

void Renderer::UpdateVisibility() {
    const double now = m_engine.time();
    for (std::size_t i = 0; i < m_renderers.size(); ++i)
        if (WorldRenderer* r = m_renderers[i]; r && !r->m_noBeforeRender) r->BeforeRender(now);

    // Drawing needs every renderer's view; otherwise only the watched ones matter.
    const bool all = m_backend->draws();
    m_becameInvisible.clear();
    {
        Transform::FrozenScope frozen;
        for (std::size_t i = 0; i < m_renderers.size(); ++i) {
            WorldRenderer* r = m_renderers[i];
            if (!r) continue;
            if (!r->m_visible && !r->isActiveAndEnabled()) {
                // Off and not seen before: stays unseen, and nothing is told.
                r->m_inMainView = false;
                r->m_visibleKnown = true;
                continue;
            }
            if (!all && r->gameObject().invisibleListeners() == 0) {
                r->m_visible = r->m_inMainView = r->m_visibleKnown = false;
                continue;
            }
            Rect bounds;
            bool seen = false, inMain = false;
            if (r->isActiveAndEnabled() && r->WorldBounds(bounds))
                for (std::size_t k = 0; k < m_cameras.size(); ++k)
                    if (m_views[k].Overlaps(bounds)) {
                        seen = true;
                        inMain = inMain || m_cameras[k] == m_main;
                    }
            if (r->m_visible && !seen) m_becameInvisible.push_back(r);
            r->m_visible = seen;
            r->m_inMainView = inMain;
            r->m_visibleKnown = true;
        }
    }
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
    std::sort(m_sorted.begin(), m_sorted.end(), [](const Sorted& a, const Sorted& b) {
        return a.order != b.order ? a.order < b.order : a.serial < b.serial;
    });
    RenderContext ctx{*m_backend, map, {}, m_scratch};
    Transform::FrozenScope frozen;
    for (const Sorted& s : m_sorted) s.renderer->Draw(ctx);
}

void Renderer::DrawUI() {
    for (const UIItem& item : m_ui) {
        if (!item.component->isActiveAndEnabled()) continue;
        const ScreenMap& map = m_canvases[static_cast<std::size_t>(item.canvas)]->screenMap();
        Clip clip = item.clip >= 0 ? m_clips[static_cast<std::size_t>(item.clip)] : Clip{};
        switch (item.kind) {
            case 0:
                DrawImage(*static_cast<Image*>(item.component), map, clip);
                break;
            case 1:
                DrawText(*static_cast<Text*>(item.component), map, clip);
                break;
            default: {
                RenderContext ctx{*m_backend, map, clip, m_scratch};
                static_cast<WorldRenderer*>(item.component)->Draw(ctx);
            }
        }
    }
}

void Renderer::DrawImage(Image& image, const ScreenMap& map, const Clip& clip) {
    ImageDraw d;
    d.tint = Clamped(image.color);
    if (d.tint.a <= 0) return;
    d.source = &image.gameObject();
    d.sprite = image.sprite;
    d.texture = image.sprite ? nullptr : image.texture.get();
    d.quad = MakeQuad(ScreenFrame::Of(image.transform(), map), image.rect().rect());
    d.clip = clip;
    m_backend->DrawImage(d);
}

void Renderer::DrawText(Text& text, const ScreenMap& map, const Clip& clip) {
    const TextLayout& layout = text.Layout(*m_backend);
    if (layout.pieces().empty()) return;
    const std::string_view plain = text.parsed().plain;
    const Rect box = text.rect().rect();
    const ScreenFrame frame = ScreenFrame::Of(text.transform(), map);
    const float pixelsPerUnit = frame.axisY.Length();
    for (const TextPiece& p : layout.pieces()) {
        TextDraw d;
        Color c = p.hasColor ? Color{p.color.r, p.color.g, p.color.b, p.color.a * text.color.a}
                             : text.color;
        d.color = Clamped(c);
        if (d.color.a <= 0) continue;
        ScreenFrame at = frame;
        at.origin = frame.ToScreen({box.x + p.position.x, box.y + box.height - p.position.y});
        d.source = &text.gameObject();
        d.text = plain.substr(p.begin, p.end - p.begin);
        d.quad = MakeQuad(at, {0, -p.size.y, p.size.x, p.size.y});
        d.pixelSize = p.fontSize * pixelsPerUnit;
        d.bold = p.bold;
        d.italic = p.italic;
        d.clip = clip;
        m_backend->DrawText(d);
    }
}

}  // namespace engine
