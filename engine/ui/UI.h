#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Service.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UIRenderPass.h"

namespace engine {

class Camera;
class Canvas;
class Component;
class Engine;
class GameObject;
class InputField;

// The UI event system: hit-tests window points against the canvases (topmost element first)
// and routes one pointer's down, moves, up and clicks to handlers, and typed text to the
// focused input field. The window backend and tests call the entry points; points are window
// pixels, origin top-left.
class UI : public Service {
public:
    static constexpr float kDragThreshold = 10;  // pixels

    explicit UI(Engine& engine);
    static UI& Of(Engine& engine);

    // True when the press landed on a UI element.
    bool PointerDown(Vec2 screen);
    void PointerMove(Vec2 screen);
    // True when the release made a click.
    bool PointerUp(Vec2 screen);
    // A press and release at one point; true when it made a click.
    bool Click(Vec2 screen);
    // A mouse wheel turned at a point by `pixels` (positive: towards the user, so the content
    // under it moves up); true when a scroll handler took it.
    bool Scroll(Vec2 screen, float pixels);
    bool pointerHeld() const { return m_held; }

    // Before the frame's updates, canvases follow the camera, so UI world positions read by
    // game code are current.
    void Input() override;

    // Typing goes to the focused field; Submit ends its edit.
    void TypeText(std::string_view utf8);
    void Backspace();
    void Submit();
    // Escape: the focused field gives up its edit.
    void Cancel();
    // Keys that move the focused field's caret or delete at it.
    enum class EditKey { Left, Right, Home, End, Delete };
    void Edit(EditKey key);
    void Focus(InputField* field);  // null: none; the field losing focus ends its edit
    InputField* focused() const;

    struct Hit {
        GameObject* object = nullptr;
        Canvas* canvas = nullptr;
    };
    // The topmost raycast target under the point.
    Hit Raycast(Vec2 screen);
    bool IsPointerOverUI(Vec2 screen) { return Raycast(screen).object != nullptr; }

    // Root canvases in drawing order, synced to the camera (which may be null).
    const std::vector<Canvas*>& SyncCanvases(const Camera* camera);
    std::uint64_t Add(Canvas* canvas);
    void Remove(Canvas* canvas);

private:
    template <class H>
    struct Target {
        Weak<Component> component;
        H* handler = nullptr;
        H* get() const;
    };
    template <class H>
    static Target<H> FindHandler(GameObject* from);
    PointerEventData Event(Vec2 screen) const;

    Engine& m_engine;
    UIRenderPass m_renderPass;
    std::vector<Canvas*> m_canvases, m_roots;
    std::uint64_t m_nextSerial = 1;

    bool m_held = false;
    bool m_dragging = false;
    Vec2 m_pressPosition, m_lastPosition;
    ScreenMap m_pressMap;
    Target<PointerClickHandler> m_click;
    Target<DragHandler> m_drag;
    Weak<Component> m_focus;
};

}  // namespace engine
