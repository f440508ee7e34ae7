#pragma once
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/routine/Routine.h"

namespace Velmora::Tsubaro {

// The rising tapping sound of the crazy-tap turn: its mixer centre frequency follows the bar.
class SFXMultitapProgress : public engine::Component {
public:
    static constexpr const char* CENTER_FREQ = "Multitap_centerFreq";

    // Only on a last turn: plays the sound and lets the bar drive its frequency.
    void Play();
    // Only while the last turn lasts: stops the sound and its control.
    void Stop();

    bool playing() const { return m_playing; }

    void Start() override;

private:
    engine::Routine ControlPitchAndVolume();

    engine::AudioSource* m_audioSource = nullptr;
    bool m_playing = false;
    engine::RoutineHandle m_control;
};

}  // namespace Velmora::Tsubaro
