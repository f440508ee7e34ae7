/*
 * Queues raw touch and key events as they come in and turns them, once per Input() call, into the
 * touch and key lists that the getters read. The Inject methods only append to the feeds, except
 * that a screen size takes effect at once. Feed() sends a recorded input back through the same
 * Inject methods, so a replay takes the same path as live input. While m_keepFed is on, each
 * injected event is also noted for the recording.
 */
#include "engine/input/InputService.h"

#include <algorithm>

#include "engine/core/Debug.h"

namespace engine {

namespace {
// The four-iterator std::equal compares lengths too, so a prefix never matches. Only ASCII letters
// fold: 'A' (65) + 32 gives 'a' (97).
bool SameKey(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}
bool Contains(const std::vector<std::string>& keys, std::string_view key) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](const std::string& k) { return SameKey(k, key); });
}
const Touch kNoTouch{};
}  // namespace

const Touch& InputService::GetTouch(int index) const {
    if (index < 0 || index >= touchCount()) {
        Debug::LogError("GetTouch(" + std::to_string(index) + ") with " +
                        std::to_string(touchCount()) + " touches");
        return kNoTouch;
    }
    return m_touches[index];
}

bool InputService::GetKeyDown(std::string_view key) const {
    return Contains(m_keysDown, key);
}
bool InputService::GetKey(std::string_view key) const {
    return Contains(m_keysHeld, key);
}

void InputService::InjectTouch(int fingerId, TouchAction action, Vec2 position) {
    if (m_keepFed) m_fedPending.push_back({Fed::Kind::Touch, fingerId, action, position, {}});
    m_touchFeed.push_back({fingerId, action, position});
}

void InputService::InjectScreen(Vec2 size) {
    if (m_keepFed) m_fedPending.push_back({Fed::Kind::Screen, 0, TouchAction::Down, size, {}});
    m_hasScreen = true;
    m_screen = size;
}

void InputService::Feed(const Fed& f) {
    switch (f.kind) {
        case Fed::Kind::Touch:
            InjectTouch(f.fingerId, f.action, f.position);
            break;
        case Fed::Kind::KeyDown:
            InjectKeyDown(f.key);
            break;
        case Fed::Kind::KeyUp:
            InjectKeyUp(f.key);
            break;
        case Fed::Kind::Screen:
            InjectScreen(f.position);
            break;
    }
}

// Turns button states into touch events: up, down, down, up gives nothing, Down, Move, Up. Moving
// with the button up feeds nothing.
void InputService::InjectMouse(Vec2 position, bool buttonDown) {
    if (buttonDown) {
        InjectTouch(kMouseFinger, m_mouseDown ? TouchAction::Move : TouchAction::Down, position);
        m_mouseDown = true;
    } else if (m_mouseDown) {
        InjectTouch(kMouseFinger, TouchAction::Up, position);
        m_mouseDown = false;
    }
}

void InputService::InjectKeyDown(std::string key) {
    // The record copies the key here, before the next line moves it away.
    if (m_keepFed) m_fedPending.push_back({Fed::Kind::KeyDown, 0, TouchAction::Down, {}, key});
    m_keyFeed.push_back({std::move(key), true});
}
void InputService::InjectKeyUp(std::string key) {
    if (m_keepFed) m_fedPending.push_back({Fed::Kind::KeyUp, 0, TouchAction::Down, {}, key});
    m_keyFeed.push_back({std::move(key), false});
}
// Both events land in one feed, so after Input() the key is in m_keysDown but no longer in
// m_keysHeld.
void InputService::InjectKey(std::string key) {
    InjectKeyDown(key);
    InjectKeyUp(std::move(key));
}

Touch* InputService::Find(int fingerId) {
    for (auto& t : m_touches)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

// True when the finger began or ended with this event, which makes Input() hold back the rest of
// its events.
bool InputService::Apply(const TouchEvent& e) {
    Touch* t = Find(e.fingerId);
    if (!t) {
        if (e.action != TouchAction::Down) return false;  // nothing to move or lift
        m_touches.push_back({e.fingerId, e.position, {}, TouchPhase::Began});
        return true;
    }
    // Deltas add up over a frame's moves: x from 0 to 3 to 5 gives 3 + 2 = 5. A Down for a finger
    // already listed counts as a move.
    t->deltaPosition = t->deltaPosition + (e.position - t->position);
    t->position = e.position;
    if (e.action == TouchAction::Up) t->phase = TouchPhase::Ended;
    if (e.action == TouchAction::Cancel) t->phase = TouchPhase::Canceled;
    return e.action == TouchAction::Up || e.action == TouchAction::Cancel;
}

void InputService::Input() {
    // Events are recorded for the frame that takes them in, even if they are then postponed; a
    // replay postpones them again in the same way.
    m_fedFrame.swap(m_fedPending);
    m_fedPending.clear();
    // Lifted touches stay readable for one frame and go before new events are applied, so the same
    // finger can begin afresh.
    m_touches.erase(std::remove_if(m_touches.begin(), m_touches.end(),
                                   [](const Touch& t) {
                                       return t.phase == TouchPhase::Ended ||
                                              t.phase == TouchPhase::Canceled;
                                   }),
                    m_touches.end());
    for (auto& t : m_touches) {
        t.deltaPosition = {};
        t.phase = TouchPhase::Stationary;
    }
    // A finger begins or ends at most once a frame: whatever follows waits for the next one,
    // so a tap shorter than a frame is still seen going down and then up.
    m_settled.clear();
    m_touchLater.clear();
    // Down, Up, Down fed together begin the touch in this frame, end it in the next and begin a
    // new one in the third.
    for (const TouchEvent& e : m_touchFeed) {
        if (std::find(m_settled.begin(), m_settled.end(), e.fingerId) != m_settled.end()) {
            m_touchLater.push_back(e);
            continue;
        }
        if (Apply(e)) m_settled.push_back(e.fingerId);
    }
    // Postponed events go to the front of the next feed, ahead of anything injected later, which
    // keeps each finger's order.
    std::swap(m_touchFeed, m_touchLater);
    for (auto& t : m_touches)
        if (t.phase == TouchPhase::Stationary && !(t.deltaPosition == Vec2{}))
            t.phase = TouchPhase::Moved;

    m_keysDown.clear();
    for (auto& k : m_keyFeed) {
        if (k.down) {
            if (!Contains(m_keysHeld, k.key)) m_keysHeld.push_back(k.key);
            if (!Contains(m_keysDown, k.key)) m_keysDown.push_back(k.key);
        } else {
            m_keysHeld.erase(
                std::remove_if(m_keysHeld.begin(), m_keysHeld.end(),
                               [&](const std::string& h) { return SameKey(h, k.key); }),
                m_keysHeld.end());
        }
    }
    m_keyFeed.clear();
}

}  // namespace engine
