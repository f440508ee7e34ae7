#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Animator;

// The sprite shown from `time` on, until the next frame.
struct SpriteFrame {
    float time = 0;
    std::string sprite;
};

// Local scale at `time`; scales between two keys are interpolated linearly.
struct ScaleKey {
    float time = 0;
    Vec3 scale = Vec3::one();
};

// Fires once each time playback crosses `time`. A named event calls whatever the animator has
// bound to that name; a direct one calls its callback with the animator that played it.
struct AnimationEvent {
    float time = 0;
    std::string function;
    std::function<void(Animator&)> callback;
};

// Timed data of one animation: sprite frames, an optional scale track and events.
// Keys are kept sorted by time; keys at the same time keep the order they were added in.
//
// JSON form (times in seconds):
//   {"name": "Walk", "length": 0.5, "loop": true, "next": "",
//    "frames": [{"time": 0, "sprite": "walk_0"}, {"time": 0.25, "sprite": "walk_1"}],
//    "scale":  [{"time": 0, "value": [0, 0, 1]}, {"time": 0.1, "value": [1, 1, 1]}],
//    "events": [{"time": 0.25, "function": "Step"}]}
// "length" defaults to the time of the last key; "loop" to false.
class AnimationClip {
public:
    std::string name;
    float length = 0;
    bool loop = false;
    // The state to go to when a non-looping clip ends; empty holds the last frame.
    std::string next;

    AnimationClip& AddFrame(float time, std::string sprite);
    AnimationClip& AddScale(float time, Vec3 scale);
    AnimationClip& AddEvent(float time, std::string function);
    AnimationClip& AddEvent(float time, std::function<void(Animator&)> callback);

    const std::vector<SpriteFrame>& frames() const { return m_frames; }
    const std::vector<ScaleKey>& scales() const { return m_scales; }
    const std::vector<AnimationEvent>& events() const { return m_events; }
    // False when every event lies before `from` or after `to`, as on most frames. The events
    // are kept in time order.
    bool MayHaveEventsIn(double from, double to) const {
        return !m_events.empty() && m_events.back().time >= from && m_events.front().time <= to;
    }

    // The sprite shown at time t (the first frame before the first key); empty without frames.
    const std::string& SpriteAt(double t) const;
    // The index in frames() of that sprite; requires frames.
    std::size_t FrameIndexAt(double t) const;
    // The same, trying `hint` and the frame after it first (playback moves on little a frame).
    std::size_t FrameIndexAt(double t, std::size_t hint) const;
    Vec3 ScaleAt(double t) const;  // requires a scale track

    static AnimationClip FromJson(const nlohmann::json& j);

private:
    std::vector<SpriteFrame> m_frames;
    std::vector<ScaleKey> m_scales;
    std::vector<AnimationEvent> m_events;
};

}  // namespace engine
