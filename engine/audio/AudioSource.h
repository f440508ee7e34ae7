#pragma once
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Component.h"

namespace engine {

// A plain audio source, apart from the events: plays one sound of the project's sources.
// Its output goes through the engine's own mixer, whose exposed parameters (SetFloat by
// name) drive what the sound declares.
class AudioSource : public Component {
public:
    std::string m_clip;  // editor: the source sound's name

    void Play();  // from the beginning
    void Stop();
    bool isPlaying() const;
    AudioMixer outputAudioMixer() const { return System().mixer(); }

    void OnDisable() override { Stop(); }
    void OnDestroy() override;

private:
    AudioSystem& System() const;
    AudioSystem::InstanceId m_instance = 0;
};

}  // namespace engine
