#include "fighters/effects/SFXMultitapProgress.h"

#include "duel/CrazyTapAction.h"
#include "duel/TimeController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace Velmora::Tsubaro {

namespace {
// Made with the program, not at the first crazy tap.
const std::string kCenterFreq = SFXMultitapProgress::CENTER_FREQ;
}  // namespace

void SFXMultitapProgress::Start() {
    m_audioSource = gameObject().GetComponent<engine::AudioSource>();
}

void SFXMultitapProgress::Play() {
    if (!TimeController::m_isLastTurn) return;
    if (!m_audioSource) m_audioSource = gameObject().GetComponent<engine::AudioSource>();
    if (!m_audioSource) return;
    m_audioSource->Play();
    // One control at a time: a second Play takes over from the first.
    if (gameObject().engine().routines().IsRunning(m_control)) StopRoutine(m_control);
    m_control = StartRoutine(ControlPitchAndVolume());
}

void SFXMultitapProgress::Stop() {
    // Once the turn is lost the flag is already clear and the sound rings on by design.
    if (!TimeController::m_isLastTurn) return;
    if (m_audioSource) m_audioSource->Stop();
    m_playing = false;
}

engine::Routine SFXMultitapProgress::ControlPitchAndVolume() {
    m_playing = true;
    engine::AudioMixer mixer = m_audioSource->outputAudioMixer();
    mixer.SetFloat(kCenterFreq, 200);
    while (m_playing) {
        // 200 at the starting fill of 0.4, 3000 at a full bar; a falling bar keeps the last
        // frequency above 200.
        float f = (CrazyTapAction::m_state - 0.4f) / 0.6f * 2800 + 200;
        if (f > 200) mixer.SetFloat(kCenterFreq, f);
        co_await engine::NextFrame{};
    }
}

}  // namespace Velmora::Tsubaro
