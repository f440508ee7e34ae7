/*
 * Builds animation clips from time-sorted tracks and answers what a clip shows at a given moment.
 * Keys enter through the Add methods, called directly or by FromJson, and are inserted in time
 * order. The lookups depend on that order, since they binary-search for the first later key and
 * step back one. They keep no playback position: the caller passes the time and, if it likes, a
 * frame index as a hint.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace engine {

namespace {
template <class Key>
void InsertByTime(std::vector<Key>& keys, Key key) {
    // The search gives the first strictly later key: a second key at 0.25 among 0, 0.25 and 0.5
    // goes in at index 2, behind its equal.
    auto at = std::upper_bound(keys.begin(), keys.end(), key.time,
                               [](float t, const Key& k) { return t < k.time; });
    keys.insert(at, std::move(key));
}

// SpriteAt returns a reference, so its empty answer must outlive the call.
const std::string kNoSprite;
}  // namespace

AnimationClip& AnimationClip::AddFrame(float time, std::string sprite) {
    InsertByTime(m_frames, SpriteFrame{time, std::move(sprite)});
    return *this;
}

AnimationClip& AnimationClip::AddScale(float time, Vec3 scale) {
    InsertByTime(m_scales, ScaleKey{time, scale});
    return *this;
}

AnimationClip& AnimationClip::AddEvent(float time, std::string function) {
    InsertByTime(m_events, AnimationEvent{time, std::move(function), {}});
    return *this;
}

AnimationClip& AnimationClip::AddEvent(float time, std::function<void(Animator&)> callback) {
    InsertByTime(m_events, AnimationEvent{time, {}, std::move(callback)});
    return *this;
}

const std::string& AnimationClip::SpriteAt(double t) const {
    if (m_frames.empty()) return kNoSprite;
    return m_frames[FrameIndexAt(t)].sprite;
}

std::size_t AnimationClip::FrameIndexAt(double t) const {
    auto after = std::upper_bound(m_frames.begin(), m_frames.end(), t,
                                  [](double v, const SpriteFrame& f) { return v < f.time; });
    // With frames at 0 and 0.25, t = 0.3 finds the end, 2, and gives 1. The first test keeps the
    // unsigned subtraction from wrapping below zero.
    return after == m_frames.begin() ? 0 : static_cast<std::size_t>(after - m_frames.begin()) - 1;
}

std::size_t AnimationClip::FrameIndexAt(double t, std::size_t hint) const {
    const std::size_t n = m_frames.size();
    // A hint past the end skips the loop and falls back to the search.
    for (std::size_t i = hint; i < n && i <= hint + 1; ++i)
        if (m_frames[i].time <= t && (i + 1 == n || t < m_frames[i + 1].time)) return i;
    return FrameIndexAt(t);
}

Vec3 AnimationClip::ScaleAt(double t) const {
    auto after = std::upper_bound(m_scales.begin(), m_scales.end(), t,
                                  [](double v, const ScaleKey& k) { return v < k.time; });
    if (after == m_scales.begin()) return m_scales.front().scale;
    if (after == m_scales.end()) return m_scales.back().scale;
    const ScaleKey& a = *std::prev(after);
    const ScaleKey& b = *after;
    // Here a.time <= t < b.time, so the divisor is above zero even with keys at equal times. Keys
    // at 0 and 0.1 give u = 0.5 at t = 0.05.
    float u = static_cast<float>((t - a.time) / (b.time - a.time));
    return {Lerp(a.scale.x, b.scale.x, u), Lerp(a.scale.y, b.scale.y, u),
            Lerp(a.scale.z, b.scale.z, u)};
}

AnimationClip AnimationClip::FromJson(const nlohmann::json& j) {
    AnimationClip c;
    c.name = j.value("name", std::string());
    c.loop = j.value("loop", false);
    c.next = j.value("next", std::string());
    float last = 0;
    if (auto it = j.find("frames"); it != j.end())
        for (auto& f : *it) {
            c.AddFrame(f.at("time").get<float>(), f.at("sprite").get<std::string>());
            // The track is sorted, so its back is the latest frame, whatever order the file lists
            // them in.
            last = std::max(last, c.m_frames.back().time);
        }
    if (auto it = j.find("scale"); it != j.end())
        for (auto& k : *it) {
            auto& v = k.at("value");
            if (!v.is_array() || v.size() != 3)
                throw std::invalid_argument("clip '" + c.name + "': a scale value is [x, y, z]");
            c.AddScale(k.at("time").get<float>(),
                       {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()});
            last = std::max(last, k.at("time").get<float>());
        }
    if (auto it = j.find("events"); it != j.end())
        for (auto& e : *it) {
            c.AddEvent(e.at("time").get<float>(), e.at("function").get<std::string>());
            last = std::max(last, e.at("time").get<float>());
        }
    // A given length wins even when keys lie beyond it.
    c.length = j.value("length", last);
    if (!(c.length >= 0) || !std::isfinite(c.length))
        throw std::invalid_argument("clip '" + c.name +
                                    "': the length is not a finite number of seconds from 0");
    return c;
}

}  // namespace engine
