#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Service.h"
#include "engine/input/Touch.h"

namespace engine {

class Engine;

// Touches and keys as the frame sees them. Backends (the window, the autoplayer, tests) feed
// raw events at any time; the feed is applied at the input step of the next frame, so what a
// frame reads stays the same from its first update to its last.
//
// Touches are listed in the order they went down, so touch 0 is the finger. The mouse counts
// as one more touch (fingerId kMouseFinger) while its button is held.
class InputService : public Service {
public:
    static constexpr int kMouseFinger = -1;
    enum class TouchAction { Down, Move, Up, Cancel };

    explicit InputService(Engine&) {}

    int touchCount() const { return static_cast<int>(m_touches.size()); }
    const Touch& GetTouch(int index) const;
    // Key names as written: "Escape", "Space", "A", "Return", ... (case does not matter).
    bool GetKeyDown(std::string_view key) const;  // went down this frame
    bool GetKey(std::string_view key) const;      // held

    void InjectTouch(int fingerId, TouchAction action, Vec2 screenPosition);
    // The mouse as the backend sees it: where it is and whether its button is held.
    void InjectMouse(Vec2 screenPosition, bool buttonDown);
    void InjectKeyDown(std::string key);
    void InjectKeyUp(std::string key);
    void InjectKey(std::string key);  // a press and a release: down for one frame
    // The size of the screen the touches are given in: the cameras are fitted to it.
    void InjectScreen(Vec2 size);
    bool hasScreen() const { return m_hasScreen; }
    Vec2 screenSize() const { return m_screen; }

    // One input as the backend fed it: what a recording keeps and a replay feeds back.
    struct Fed {
        enum class Kind : std::uint8_t { Touch, KeyDown, KeyUp, Screen };
        Kind kind = Kind::Touch;
        int fingerId = 0;
        TouchAction action = TouchAction::Down;
        Vec2 position{};  // the touch's; for a screen, its size
        std::string key;
        bool operator==(const Fed&) const = default;
    };
    void Feed(const Fed& input);
    // While kept, fedThisFrame lists what the current frame's input step took in, in the
    // order it was fed.
    void SetKeepFed(bool keep) { m_keepFed = keep; }
    const std::vector<Fed>& fedThisFrame() const { return m_fedFrame; }

    void Input() override;

private:
    struct TouchEvent {
        int fingerId;
        TouchAction action;
        Vec2 position;
    };
    struct KeyEvent {
        std::string key;
        bool down;
    };
    Touch* Find(int fingerId);
    bool Apply(const TouchEvent& e);  // false: the finger waits for the next frame

    std::vector<Touch> m_touches;
    std::vector<TouchEvent> m_touchFeed, m_touchLater;
    std::vector<int> m_settled;  // fingers that began or ended this frame
    std::vector<KeyEvent> m_keyFeed;
    std::vector<std::string> m_keysDown, m_keysHeld;
    bool m_mouseDown = false;
    bool m_hasScreen = false;
    Vec2 m_screen{};
    bool m_keepFed = false;
    std::vector<Fed> m_fedPending, m_fedFrame;
};

}  // namespace engine
