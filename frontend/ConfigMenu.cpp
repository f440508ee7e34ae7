/*
 * Links two sliders to the audio manager and the stored settings, which share the keys "vol_ost"
 * and "vol_fx". Start brings stored values to the sliders, the SetVolume methods pass a new value
 * on to both places, and Update turns the handles.
 */
#include "frontend/ConfigMenu.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/storage/Settings.h"
#include "framework/audio/AudioManager.h"

namespace Velmora::Tsubaro {

using Velmora_Utils::AudioManagement::AudioManager;

void ConfigMenu::Start() {
    // A stored value that differs fires the slider's callback, which sets and stores it again.
    auto& store = engine::Settings::Current();
    // With nothing stored the slider keeps the value it already has.
    if (m_sliderOST && store.HasKey("vol_ost")) m_sliderOST->SetValue(store.GetFloat("vol_ost"));
    if (m_sliderFX && store.HasKey("vol_fx")) m_sliderFX->SetValue(store.GetFloat("vol_fx"));
}

void ConfigMenu::Update() {
    // Scaling by frame time makes the spin independent of frame rate: a value of 0.5 turns at 0.5
    // / -7.5 * 360 = -24 degrees per second.
    const float dt = engine::Time::deltaTime();
    if (m_handleOST && m_sliderOST)
        m_handleOST->transform().TurnBy(dt * SpinSpeed(m_sliderOST->value()));
    if (m_handleFX && m_sliderFX)
        m_handleFX->transform().TurnBy(dt * SpinSpeed(m_sliderFX->value()));
}

void ConfigMenu::SetVolumeOST(float volume) {
    // The volume is stored below even when there is no audio manager to hear it.
    if (AudioManager::Instance) AudioManager::Instance->SetParam("vol_ost", volume);
    engine::Settings::Current().SetFloat("vol_ost", volume);
}

void ConfigMenu::SetVolumeFX(float volume) {
    if (AudioManager::Instance) AudioManager::Instance->SetParam("vol_fx", volume);
    engine::Settings::Current().SetFloat("vol_fx", volume);
}

}  // namespace Velmora::Tsubaro
