/*
 * Feeds SDL events to the game: positions are scaled from window to renderer output pixels, then
 * go to InputService, and for one pointer at a time also to the UI. Press, Move and Release share
 * m_held, the list of pointers now down, so a move or release whose press was not accepted is
 * dropped. Keys go to the focused text field if there is one, else to InputService.
 * StepWindowFrame runs a whole frame in order: sizes, events, fitting of cameras and canvases,
 * then the engine step.
 */
#include "engine/platform/WindowInput.h"

#include <SDL.h>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/input/InputService.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UI.h"

namespace engine {

// Escape quits by default; Handle skips an empty onEscape, which leaves the key to InputService
// alone.
WindowInput::WindowInput(Engine& engine)
    : onEscape([](Engine& e) { e.Quit(); }), m_engine(engine) {}

void WindowInput::SetScreen(Vec2 windowSize, Vec2 outputSize) {
    // At least 1 on each axis, because FromWindow divides by these.
    m_window = {std::max(1.0f, windowSize.x), std::max(1.0f, windowSize.y)};
    const Vec2 output{std::max(1.0f, outputSize.x), std::max(1.0f, outputSize.y)};
    // Told when it changes: the touches of a recording are replayed on the screen they had.
    auto& input = m_engine.GetService<InputService>();
    // hasScreen covers the first call, when the new size may equal what m_output started with.
    if (!input.hasScreen() || !(output == m_output)) input.InjectScreen(outputSize);
    m_output = output;
}

// Without a main camera the whole output counts as picture, so there are no bars to press on.
Rect WindowInput::Viewport() const {
    if (Camera* c = Renderer::Of(m_engine).mainCamera()) return c->viewport();
    return {0, 0, m_output.x, m_output.y};
}

// In a 540x960 window with a 1080x1920 output, (270, 480) becomes (540, 960).
Vec2 WindowInput::FromWindow(float x, float y) const {
    return {x * m_output.x / m_window.x, y * m_output.y / m_window.y};
}

std::vector<WindowInput::Held>::iterator WindowInput::FindHeld(std::int64_t who) {
    return std::find_if(m_held.begin(), m_held.end(), [&](const Held& h) { return h.who == who; });
}

// The id is the finger's index in m_fingers. With A at 0 and B at 1, lifting A frees slot 0 and
// the next finger C takes it, while B stays 1. Slots are blanked, not erased, since erasing would
// shift the ids of fingers still down.
int WindowInput::FingerId(std::int64_t sdlFinger) {
    auto it = std::find(m_fingers.begin(), m_fingers.end(), sdlFinger);
    if (it == m_fingers.end()) {
        // Reuse a lifted finger's slot, so ids stay small over a long session.
        it = std::find(m_fingers.begin(), m_fingers.end(), kNoPointer);
        if (it != m_fingers.end())
            *it = sdlFinger;
        else
            it = m_fingers.insert(m_fingers.end(), sdlFinger);
    }
    return static_cast<int>(it - m_fingers.begin());
}

void WindowInput::Press(std::int64_t who, Vec2 at) {
    if (!Viewport().Contains(at)) return;  // on the bars
    // Keeps one entry per pointer: a repeated press without a release changes nothing.
    if (FindHeld(who) != m_held.end()) return;
    m_held.push_back({who, at});
    auto& input = m_engine.GetService<InputService>();
    if (who == kMouse)
        input.InjectMouse(at, true);
    else
        input.InjectTouch(FingerId(who), InputService::TouchAction::Down, at);
    // The UI follows the first pointer down; later ones reach InputService only. When that pointer
    // lifts, those already down do not take over: the next new press does.
    if (m_pointer == kNoPointer) {
        m_pointer = who;
        UI::Of(m_engine).PointerDown(at);
    }
}

// Mouse motion with no button held ends here, which is why InjectMouse can be told true. The
// viewport is not checked, so a drag may run on over the bars.
void WindowInput::Move(std::int64_t who, Vec2 at) {
    auto held = FindHeld(who);
    if (held == m_held.end()) return;
    held->last = at;
    auto& input = m_engine.GetService<InputService>();
    if (who == kMouse)
        input.InjectMouse(at, true);
    else
        input.InjectTouch(FingerId(who), InputService::TouchAction::Move, at);
    if (m_pointer == who) UI::Of(m_engine).PointerMove(at);
}

void WindowInput::Release(std::int64_t who, Vec2 at, bool cancel) {
    auto held = FindHeld(who);
    if (held == m_held.end()) return;
    // A cancelled press ends where it was last seen, and off every UI element.
    const Vec2 uiAt = cancel ? Vec2{-1, -1} : at;
    // Read before the erase below, which invalidates the iterator.
    if (cancel) at = held->last;
    m_held.erase(held);
    auto& input = m_engine.GetService<InputService>();
    if (who == kMouse) {
        input.InjectMouse(at, false);
    } else {
        int id = FingerId(who);
        input.InjectTouch(
            id, cancel ? InputService::TouchAction::Cancel : InputService::TouchAction::Up, at);
        // Freed only after the event is sent, so the finger ends under the id it went down with.
        m_fingers[static_cast<std::size_t>(id)] = kNoPointer;
    }
    if (m_pointer == who) {
        m_pointer = kNoPointer;
        UI::Of(m_engine).PointerUp(uiAt);
    }
}

void WindowInput::Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            m_engine.Quit();
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL also makes mouse events out of touches; those are skipped because the finger
            // events already report them.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            if (e.type == SDL_MOUSEBUTTONDOWN)
                Press(kMouse,
                      FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            else
                Release(kMouse,
                        FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                        false);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            Move(kMouse,
                 FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            const Vec2 at =
                FromWindow(static_cast<float>(e.wheel.mouseX), static_cast<float>(e.wheel.mouseY));
            if (!Viewport().Contains(at)) break;  // on the bars
            // preciseY carries fractions of a notch; the whole count stands in when it is zero.
            // One notch up over a viewport 1920 high scrolls by -192.
            float notches = e.wheel.preciseY != 0 ? e.wheel.preciseY : e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            // A notch moves a tenth of the picture, whatever the window's size.
            UI::Of(m_engine).Scroll(at, -notches * Viewport().height * kWheelNotch);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions come normalised to the window.
            Vec2 at{e.tfinger.x * m_output.x, e.tfinger.y * m_output.y};
            // Non-negative, so never the mouse nor "no one".
            const std::int64_t who = e.tfinger.fingerId & INT64_MAX;
            if (e.type == SDL_FINGERDOWN)
                Press(who, at);
            else if (e.type == SDL_FINGERMOTION)
                Move(who, at);
            else
                Release(who, at, false);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keycode key = e.key.keysym.sym;
            UI& ui = UI::Of(m_engine);
            if (ui.focused()) {
                // The field keeps the keyboard: no key reaches the scene behind it.
                if (e.type == SDL_KEYDOWN) EditKey(ui, key, e.key.repeat != 0);
                // Releases still pass, so a key pressed before the field took focus does not stay
                // down in InputService.
                if (e.type == SDL_KEYUP) {
                    if (const char* name = SDL_GetKeyName(key); name && *name)
                        m_engine.GetService<InputService>().InjectKeyUp(name);
                }
                break;
            }
            const char* name = SDL_GetKeyName(key);
            if (!name || !*name) break;
            auto& input = m_engine.GetService<InputService>();
            if (e.type == SDL_KEYDOWN) {
                input.InjectKeyDown(name);
                if (key == SDLK_ESCAPE && onEscape) onEscape(m_engine);
            } else {
                input.InjectKeyUp(name);
            }
            break;
        }
        case SDL_TEXTINPUT:
            UI::Of(m_engine).TypeText(e.text.text);
            break;
        // Each Release erases its entry, so the loop ends; the empty position is unused, as a
        // cancel takes the last one seen.
        case SDL_WINDOWEVENT:
            // Focus lost mid-press: the release will never come.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                while (!m_held.empty()) Release(m_held.back().who, {}, true);
            }
            break;
        default:
            break;
    }
}

// Handles editing keys only; characters arrive separately as SDL_TEXTINPUT. Held keys repeat their
// edits, but Submit and Cancel run once per press.
void WindowInput::EditKey(UI& ui, SDL_Keycode key, bool repeat) {
    using K = UI::EditKey;
    switch (key) {
        case SDLK_BACKSPACE:
            ui.Backspace();
            break;
        case SDLK_DELETE:
            ui.Edit(K::Delete);
            break;
        case SDLK_LEFT:
            ui.Edit(K::Left);
            break;
        case SDLK_RIGHT:
            ui.Edit(K::Right);
            break;
        case SDLK_HOME:
            ui.Edit(K::Home);
            break;
        case SDLK_END:
            ui.Edit(K::End);
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (!repeat) ui.Submit();
            break;
        case SDLK_ESCAPE:
            if (!repeat) ui.Cancel();
            break;
        default:
            break;
    }
}

// Drains the queue, converting positions with the sizes last given to SetScreen.
void WindowInput::PollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
}

void StepWindowFrame(Engine& engine, WindowInput& input, const WindowFrame& frame,
                     const std::function<void()>& beforeStep) {
    // Comes first, since the events below are scaled by these sizes. Presses are still tested
    // against the camera viewport of the previous fit.
    input.SetScreen(frame.windowSize, frame.outputSize);
    for (const SDL_Event& e : frame.events) input.Handle(e);
    FitScreen(engine, frame.outputSize);
    if (beforeStep) beforeStep();
    engine.Step(frame.measured);
}

// Runs over every object each frame, so a camera or canvas created during one step is fitted
// before the next.
void FitScreen(Engine& engine, Vec2 size, float aspect) {
    for (auto& o : engine.objects())
        for (auto& c : o->components()) {
            if (auto* cam = dynamic_cast<Camera*>(c.get()))
                cam->FitScreen(size.x, size.y, aspect);
            else if (auto* canvas = dynamic_cast<Canvas*>(c.get()))
                canvas->viewportWithoutCamera = {0, 0, size.x, size.y};
        }
}

}  // namespace engine
