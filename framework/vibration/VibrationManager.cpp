/*
 * Turns a pattern id into a timed run on the device's motor. Vibrator::Play goes to the shared
 * Instance, PlayVibration looks the pattern up, and VibrateRows steps through its rows over many
 * frames. The switch is m_on, mirrored in the "Vibe" setting as 1 or 0.
 */
#include "framework/vibration/VibrationManager.h"

#include <cstdint>

#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/NumberText.h"
#include "engine/core/Time.h"
#include "engine/storage/Settings.h"
#include "framework/vibration/Vibration.h"

namespace Velmora_Utils::VibrationModule {

namespace {
engine::ClassState::Registrar s_reset{[] { VibrationManager::Instance = nullptr; }};
}

void VibrationManager::Awake() {
    if (!Instance) {
        engine::DontDestroyOnLoad(&gameObject());
        Instance = this;
    }
    InitializeState();
}

void VibrationManager::InitializeState() {
    engine::Settings& settings = engine::Settings::Current();
    // On a first run 1 is stored, which matches the initial true of m_on.
    if (!settings.HasKey("Vibe")) {
        settings.SetInt("Vibe", 1);
        return;
    }
    // Loaded inverted because SetVibeState flips it before storing: a stored 1 gives false here,
    // then true, and 1 is written back.
    m_on = settings.GetInt("Vibe") != 1;
    SetVibeState();
}

void VibrationManager::SetVibeState() {
    m_on = !m_on;
    engine::Settings::Current().SetInt("Vibe", m_on ? 1 : 0);
}

void VibrationManager::PlayVibration(const std::string& id) {
    // The switch is tested only when a pattern starts; a run under way does not look at it again.
    if (!m_on || !m_vibrationsContainer) return;
    const VibrationPlayable* playable = m_vibrationsContainer->GetPlayable(id);
    if (!playable) return;
    // The routine keeps a reference to these rows across its waits, so they must not be changed or
    // freed meanwhile.
    StartRoutine(VibrateRows(playable->m_vibrationRows));
}

engine::Routine VibrationManager::Vibrate(std::vector<VibrationClip> rows) {
    co_await VibrateRows(rows);
}

engine::Routine VibrationManager::VibrateRows(const std::vector<VibrationClip>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const float d = rows[i].m_duration;
        const std::string row = std::to_string(i);
        engine::Debug::Log(row + ": " + engine::FloatText(d));
        if (!rows[i].m_isVibrationClip) {
            engine::Debug::Log(row + " no vibra");
            co_await engine::WaitSeconds{d};
            continue;
        }
        float t = 0;
        // The request is repeated each frame until the frame times add up to d: a row of 0.5
        // seconds asks for 500 ms every time, and a row of 0 asks for nothing.
        while (t < d) {
            engine::Debug::Log(row + " vibra");
            Vibration::Vibrate(static_cast<std::int64_t>(d * 1000.0f));
            co_await engine::NextFrame{};
            t += engine::Time::deltaTime();
        }
    }
    Vibration::Cancel();
}

void Vibrator::Play(const std::string& id) {
    if (VibrationManager::Instance) VibrationManager::Instance->PlayVibration(id);
}

}  // namespace Velmora_Utils::VibrationModule
