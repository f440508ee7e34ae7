#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Slider.h"

namespace Velmora::Tsubaro {

// The two volume sliders: stored values applied at start, every change set and stored, and a
// handle beside each that spins with its slider's value.
class ConfigMenu : public engine::Component {
public:
    engine::Slider* m_sliderOST = nullptr;
    engine::Slider* m_sliderFX = nullptr;
    engine::GameObject* m_handleOST = nullptr;
    engine::GameObject* m_handleFX = nullptr;

    void Start() override;
    void Update() override;
    void SetVolumeOST(float volume);
    void SetVolumeFX(float volume);

    // Degrees per second a handle turns at a slider value (negative: clockwise).
    static float SpinSpeed(float value) { return value / -7.5f * 360; }
};

}  // namespace Velmora::Tsubaro
