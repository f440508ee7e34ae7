#pragma once
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Component.h"

namespace engine {

// Plays one event of the audio project, by path. Each Play starts a fresh instance; a
// looping one it replaces is cut, a one-shot it replaces plays on to its end.
class AudioEventEmitter : public Component {
public:
    struct ParamOverride {
        std::string name;
        float value = 0;
    };

    // Editor data.
    std::string m_event;
    bool m_allowFadeout = true;           // whether Stop lets the event fade out, where it can
    std::vector<ParamOverride> m_params;  // applied to every instance as it starts

    void Play();
    void Stop();
    bool IsPlaying() const;  // a fading-out event still plays
    // The normal change glides; `instant` jumps. Kept for the instances still to come.
    void SetParameter(const std::string& name, float value, bool instant = false);
    AudioSystem::InstanceId instance() const { return m_instance; }

    void OnDestroy() override;

private:
    AudioSystem& System() const;
    AudioSystem::InstanceId m_instance = 0;
    bool m_warned = false;
};

}  // namespace engine
