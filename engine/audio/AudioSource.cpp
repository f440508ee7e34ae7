/*
 * Plays one named source sound at a time through the AudioSystem, holding an instance id that Play
 * replaces and OnDestroy gives back.
 */
#include "engine/audio/AudioSource.h"

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"

namespace engine {

AudioSystem& AudioSource::System() const {
    return gameObject().engine().GetService<AudioSystem>();
}

void AudioSource::Play() {
    AudioSystem& a = System();
    // The old instance is stopped before its release, since a released one that still played would
    // sound on to its end under the new one.
    if (m_instance) {
        a.Stop(m_instance, StopMode::Immediate);
        a.Release(m_instance);
    }
    m_instance = a.CreateSourceInstance(m_clip);
    if (!m_instance) {
        Debug::LogWarning("Audio: the project has no source sound \"" + m_clip + "\"");
        return;
    }
    a.Start(m_instance);
}

void AudioSource::Stop() {
    if (m_instance) System().Stop(m_instance, StopMode::Immediate);
}

bool AudioSource::isPlaying() const {
    return m_instance && System().IsPlaying(m_instance);
}

void AudioSource::OnDestroy() {
    if (!m_instance) return;
    Stop();
    System().Release(m_instance);
    m_instance = 0;
}

}  // namespace engine
