#pragma once
#include <SDL_events.h>
#include <SDL_keycode.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Camera.h"

union SDL_Event;

namespace engine {

class Engine;
class UI;

// Turns the window's events into the engine's input: the mouse and touches as fingers (in
// renderer pixels), the first of them also as the UI pointer, the mouse wheel to the scroll area
// under it, keys by their names, typed text to the focused field. A press that lands on the
// letterbox bars, outside the main camera's viewport, is ignored until it lifts. Closing the window
// quits; so does Escape, until the game takes it over through onEscape. While a text field has
// the keyboard, keys edit it and none reaches the game: Return ends the edit, Escape gives it up.
class WindowInput {
public:
    explicit WindowInput(Engine& engine);

    // What Escape does besides being a key; the default quits. Empty: nothing more.
    std::function<void(Engine&)> onEscape;

    // The window's size and the renderer's: events come in the first, the game sees the second.
    void SetScreen(Vec2 windowSize, Vec2 outputSize);
    void Handle(const SDL_Event& event);
    void PollEvents();  // every pending SDL event

private:
    static constexpr std::int64_t kNoPointer = INT64_MIN, kMouse = -1;
    static constexpr float kWheelNotch = 0.1f;  // of the viewport's height
    Rect Viewport() const;
    Vec2 FromWindow(float x, float y) const;
    int FingerId(std::int64_t sdlFinger);
    static void EditKey(UI& ui, SDL_Keycode key, bool repeat);
    void Press(std::int64_t who, Vec2 at);
    void Move(std::int64_t who, Vec2 at);
    void Release(std::int64_t who, Vec2 at, bool cancel);

    struct Held {
        std::int64_t who;
        Vec2 last;
    };
    std::vector<Held>::iterator FindHeld(std::int64_t who);

    Engine& m_engine;
    Vec2 m_window{1, 1}, m_output{1, 1};
    std::vector<Held> m_held;             // presses that started inside the viewport
    std::vector<std::int64_t> m_fingers;  // SDL finger ids; the index is the engine's id
    std::int64_t m_pointer = kNoPointer;  // whose press the UI follows
};

// One frame of the window's loop, drawing aside: the window's events, the cameras fitted to
// the window, `beforeStep` (a demonstration's touches), then the step of the measured time
// (the engine clamps a long frame). Tests drive a window's run through it without a display.
struct WindowFrame {
    Vec2 windowSize, outputSize;
    std::span<const SDL_Event> events;
    float measured = 0;
};
void StepWindowFrame(Engine& engine, WindowInput& input, const WindowFrame& frame,
                     const std::function<void()>& beforeStep = {});

// Fits every camera to the window (a 9:16 portrait viewport, letterboxed), and canvases that
// have no camera to the whole window.
void FitScreen(Engine& engine, Vec2 outputSize, float aspect = 9.0f / 16.0f);

}  // namespace engine
