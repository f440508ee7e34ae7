#pragma once
#include <string>
#include <vector>

namespace Velmora_Utils::VibrationModule {

// One row of a pattern: vibrate, or pause, for a number of seconds.
struct VibrationClip {
    float m_duration = 0;
    bool m_isVibrationClip = false;
};

struct VibrationPlayable {
    std::string m_id;
    std::vector<VibrationClip> m_vibrationRows;
};

// The data asset of every named pattern.
class VibrationsContainer {
public:
    std::vector<VibrationPlayable> m_vibrationPlayables;

    // The first pattern with this id, or none (with a warning).
    const VibrationPlayable* GetPlayable(const std::string& id) const;

    // A JSON object {"m_vibrationPlayables": [...]} with the fields' names as keys.
    // Throws std::runtime_error when the file is missing or malformed.
    static VibrationsContainer Parse(const std::string& jsonText);
    static VibrationsContainer Load(const std::string& path);
    // assets/vibration/vibrations.json, loaded once per run.
    static VibrationsContainer& Game();
};

}  // namespace Velmora_Utils::VibrationModule
