/*
 * Turns window points and typed text into calls on handlers found in the canvases' object trees. A
 * press hit-tests once and remembers its click and drag targets; moves work from those, and the
 * release hit-tests again before it clicks. Each hit test first syncs the canvases to the main
 * camera, so it works on current positions. The keyboard entry points act on the one focused field
 * and do nothing without it.
 */
#include "engine/ui/UI.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UIGraphic.h"

namespace engine {

namespace {

// Pre-order walk of one canvas: the last target containing the point is the topmost.
struct RaycastWalk {
    Vec2 point;
    const ScreenMap& map;
    GameObject* hit = nullptr;

    // `clip` counts only while `clipped` is true, so the root can start with an empty rectangle. A
    // point outside the clip skips this object's own graphics, and its children inherit a clip at
    // least as tight.
    void Visit(GameObject& o, bool clipped, const Rect& clip) {
        const bool inside = !clipped || clip.Contains(point);
        UIRect* box = o.GetComponent<UIRect>();
        ScreenFrame frame = ScreenFrame::Of(o.transform(), map);
        if (inside)
            for (auto& c : o.components()) {
                auto* g = dynamic_cast<UIGraphic*>(c.get());
                if (!g || !g->raycastTarget || !g->isActiveAndEnabled()) continue;
                Vec2 local;
                if (frame.ToLocal(point, local) && g->rect().rect().Contains(local)) hit = &o;
            }
        Rect childClip = clip;
        bool childClipped = clipped;
        if (box && box->clipChildren) {
            Rect b = MakeQuad(frame, box->rect()).Bounds();
            // Nested clips only shrink: 0..100 across with a box at 60..160 leaves 60..100. A
            // rotated box clips by the bounds of its quad, not by its exact outline.
            childClip = clipped ? Intersect(clip, b) : b;
            childClipped = true;
        }
        for (GameObject* child : o.children())
            if (child->activeSelf() && !child->destroyed()) Visit(*child, childClipped, childClip);
    }
};

}  // namespace

// The renderer draws the canvases through this service's pass; both live as long as the engine.
UI::UI(Engine& engine) : m_engine(engine), m_renderPass(engine) {
    Renderer::Of(engine).SetUIPass(&m_renderPass);
}

UI& UI::Of(Engine& e) {
    return e.GetService<UI>();
}

std::uint64_t UI::Add(Canvas* c) {
    m_canvases.push_back(c);
    // Serials only rise, so of two canvases with equal sortingOrder the one added later is drawn,
    // and hit, on top.
    return m_nextSerial++;
}

void UI::Remove(Canvas* c) {
    m_canvases.erase(std::remove(m_canvases.begin(), m_canvases.end(), c), m_canvases.end());
    // m_roots outlives the sync that filled it, so the pointer has to leave both lists.
    m_roots.erase(std::remove(m_roots.begin(), m_roots.end(), c), m_roots.end());
}

// The result refers to m_roots, which the next call refills; a caller that needs the list for
// longer must copy it.
const std::vector<Canvas*>& UI::SyncCanvases(const Camera* camera) {
    m_roots.clear();
    const ScreenMap map = camera ? ScreenMap::Of(*camera) : ScreenMap{};
    for (Canvas* c : m_canvases)
        if (c->isActiveAndEnabled() && c->Sync(camera, map)) m_roots.push_back(c);
    auto before = [](const Canvas* a, const Canvas* b) {
        return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder
                                                  : a->serial() < b->serial();
    };
    // Most frames find them in order already.
    if (!std::is_sorted(m_roots.begin(), m_roots.end(), before))
        std::sort(m_roots.begin(), m_roots.end(), before);
    return m_roots;
}

void UI::Input() {
    if (!m_canvases.empty()) SyncCanvases(Renderer::Of(m_engine).mainCamera());
}

UI::Hit UI::Raycast(Vec2 screen) {
    Hit h;
    // No early exit: canvases come in drawing order, so a hit in a later one replaces an earlier
    // hit.
    for (Canvas* c : SyncCanvases(Renderer::Of(m_engine).mainCamera())) {
        RaycastWalk walk{screen, c->screenMap()};
        walk.Visit(c->gameObject(), false, {});
        if (walk.hit) h = {walk.hit, c};
    }
    return h;
}

template <class H>
H* UI::Target<H>::get() const {
    // `handler` is a raw pointer, so it is given out only while the weak reference still resolves
    // and the component is active.
    Component* c = component.get();
    return c && c->isActiveAndEnabled() ? handler : nullptr;
}

template <class H>
UI::Target<H> UI::FindHandler(GameObject* from) {
    // The climb starts at the hit object itself. A disabled handler is passed over, which lets an
    // ancestor's handler take the event; a null `from` gives an empty target.
    for (GameObject* o = from; o; o = o->parent())
        for (auto& c : o->components())
            if (auto* h = dynamic_cast<H*>(c.get()); h && c->isActiveAndEnabled())
                return {Weak<Component>(c.get()), h};
    return {};
}

PointerEventData UI::Event(Vec2 screen) const {
    // The movement is measured from m_lastPosition, so an event must be built before that is
    // updated.
    return {screen, m_pressPosition, screen - m_lastPosition, m_pressMap};
}

bool UI::PointerDown(Vec2 screen) {
    // A press while one is still held first finishes the old one where the pointer was last seen,
    // which may click there.
    if (m_held) PointerUp(m_lastPosition);
    Hit hit = Raycast(screen);
    m_held = true;
    m_dragging = false;
    m_pressPosition = m_lastPosition = screen;
    // The map of the pressed canvas is kept until the next press, so every event of a drag carries
    // the same one, even over another canvas.
    m_pressMap = hit.canvas ? hit.canvas->screenMap() : ScreenMap{};
    m_click = FindHandler<PointerClickHandler>(hit.object);
    m_drag = FindHandler<DragHandler>(hit.object);
    // A press anywhere but on the focused field ends its edit.
    if (InputField* f = focused(); f && m_click.component.get() != f) Focus(nullptr);
    if (auto* down = FindHandler<PointerDownHandler>(hit.object).get())
        down->OnPointerDown(Event(screen));
    return hit.object != nullptr;
}

void UI::PointerMove(Vec2 screen) {
    if (!m_held) return;
    if (DragHandler* drag = m_drag.get()) {
        // The distance is taken from the press point, and once the drag has begun it is not tested
        // again. Two moves of 6 pixels to the right: the first is swallowed, the second reaches 12
        // and starts the drag, reporting a movement of 6, not 12.
        if (!m_dragging &&
            (!drag->UsesDragThreshold() || (screen - m_pressPosition).Length() >= kDragThreshold)) {
            m_dragging = true;
            // A drag takes the click away from any other component; one that handles both keeps
            // its click.
            if (m_click.component.get() != m_drag.component.get()) m_click = {};
        }
        if (m_dragging) drag->OnDrag(Event(screen));
    }
    m_lastPosition = screen;
}

bool UI::PointerUp(Vec2 screen) {
    if (!m_held) return false;
    // A release at a new point counts as a move first, so the drag handler gets the final position
    // and may still cancel the click.
    if (!(screen == m_lastPosition)) PointerMove(screen);
    m_held = false;
    bool clicked = false;
    if (PointerClickHandler* click = m_click.get()) {
        Hit hit = Raycast(screen);
        // Components are compared, not hit objects: pressing one child of a button and releasing
        // over another still clicks.
        if (FindHandler<PointerClickHandler>(hit.object).component.get() ==
            m_click.component.get()) {
            click->OnPointerClick(Event(screen));
            clicked = true;
        }
    }
    m_click = {};
    m_drag = {};
    m_dragging = false;
    return clicked;
}

bool UI::Click(Vec2 screen) {
    PointerDown(screen);
    return PointerUp(screen);
}

bool UI::Scroll(Vec2 screen, float pixels) {
    Hit hit = Raycast(screen);
    ScrollHandler* scroll = FindHandler<ScrollHandler>(hit.object).get();
    if (!scroll) return false;
    // There is no press here, so the point stands in for the press position. 30 pixels become a
    // movement of -30 in y, like a drag up the window. hit.canvas is set, since a handler was
    // found from a hit object.
    PointerEventData e{screen, screen, {0, -pixels}, hit.canvas->screenMap()};
    scroll->OnScroll(e);
    return true;
}

InputField* UI::focused() const {
    Component* c = m_focus.get();
    // The cast holds because only Focus stores a component in m_focus, and it takes an InputField.
    return c && c->isActiveAndEnabled() ? static_cast<InputField*>(c) : nullptr;
}

void UI::Focus(InputField* field) {
    // Read from m_focus rather than focused(), so a field disabled while it had the focus is still
    // told that it lost it. m_focus changes before either call, so focused() already gives the new
    // answer inside them.
    auto* old = static_cast<InputField*>(m_focus.get());
    if (old == field) return;
    m_focus = Weak<Component>(field);
    if (old) old->FocusChanged(false);
    if (field) field->FocusChanged(true);
}

void UI::TypeText(std::string_view utf8) {
    if (InputField* f = focused()) f->Type(utf8);
}

void UI::Backspace() {
    if (InputField* f = focused()) f->Backspace();
}

void UI::Submit() {
    if (focused()) Focus(nullptr);
}

void UI::Cancel() {
    if (InputField* f = focused()) {
        // Cleared directly, not by Focus(nullptr), which would call FocusChanged(false) and end
        // the edit instead of giving it up.
        m_focus = {};
        f->Cancel();
    }
}

void UI::Edit(EditKey key) {
    InputField* f = focused();
    if (!f) return;
    using C = InputField::Caret;
    switch (key) {
        case EditKey::Left:
            f->MoveCaret(C::Left);
            break;
        case EditKey::Right:
            f->MoveCaret(C::Right);
            break;
        case EditKey::Home:
            f->MoveCaret(C::Home);
            break;
        case EditKey::End:
            f->MoveCaret(C::End);
            break;
        case EditKey::Delete:
            f->Delete();
            break;
    }
}

}  // namespace engine
