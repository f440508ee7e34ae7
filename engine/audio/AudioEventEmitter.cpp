/*
 * Keeps at most one instance handle in m_instance, where 0 means none, and drives it through the
 * engine's AudioSystem. Play replaces it, Stop leaves it held, and OnDestroy stops and releases
 * it.
 */
#include "engine/audio/AudioEventEmitter.h"

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"

namespace engine {

AudioSystem& AudioEventEmitter::System() const {
    return gameObject().engine().GetService<AudioSystem>();
}

void AudioEventEmitter::Play() {
    AudioSystem& a = System();
    if (m_instance) {
        if (!a.IsOneShot(m_instance)) a.Stop(m_instance, StopMode::Immediate);
        a.Release(m_instance);
        m_instance = 0;
    }
    m_instance = a.CreateInstance(m_event);
    if (!m_instance) {
        // One warning per emitter, however often Play is called.
        if (!m_warned)
            Debug::LogWarning("Audio: the project has no event \"" + m_event + "\" (emitter on " +
                              gameObject().name + ")");
        m_warned = true;
        return;
    }
    // Set before Start and without a glide, so the instance begins at these values instead of
    // sliding to them.
    for (auto& p : m_params) a.SetParameter(m_instance, p.name, p.value, true);
    a.Start(m_instance);
}

void AudioEventEmitter::Stop() {
    if (m_instance)
        System().Stop(m_instance, m_allowFadeout ? StopMode::AllowFadeout : StopMode::Immediate);
}

bool AudioEventEmitter::IsPlaying() const {
    return m_instance && System().IsPlaying(m_instance);
}

void AudioEventEmitter::SetParameter(const std::string& name, float value, bool instant) {
    bool found = false;
    for (auto& p : m_params)
        if (p.name == name) p.value = value, found = true;
    // Remembered even with no instance, since Play applies the list to the one it creates.
    if (!found) m_params.push_back({name, value});
    if (m_instance) System().SetParameter(m_instance, name, value, instant);
}

void AudioEventEmitter::OnDestroy() {
    if (!m_instance) return;
    AudioSystem& a = System();
    a.Stop(m_instance, m_allowFadeout ? StopMode::AllowFadeout : StopMode::Immediate);
    a.Release(m_instance);
    m_instance = 0;
}

}  // namespace engine
