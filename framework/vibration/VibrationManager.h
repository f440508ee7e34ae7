#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "framework/vibration/VibrationsContainer.h"

namespace Velmora_Utils::VibrationModule {

// Plays named vibration patterns, each as a timed routine of its own, and keeps the
// vibration switch.
class VibrationManager : public engine::Component {
public:
    // The first manager created; never cleared while the application runs.
    static inline VibrationManager* Instance = nullptr;

    bool m_on = true;
    const VibrationsContainer* m_vibrationsContainer = nullptr;  // editor data

    void PlayVibration(const std::string& id);
    void SetVibeState();

    void Awake() override;

private:
    void InitializeState();
    // Uses no state of the manager: several runs may go side by side.
    static engine::Routine Vibrate(std::vector<VibrationClip> rows);
    // The same over a pattern of the container, which lives as long as the run's data: no copy.
    static engine::Routine VibrateRows(const std::vector<VibrationClip>& rows);
};

// A scene's way to ask for a pattern by id, from animation events and responses.
class Vibrator : public engine::Component {
public:
    void Play(const std::string& id);
};

}  // namespace Velmora_Utils::VibrationModule
