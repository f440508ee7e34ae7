#pragma once
#include <string>
#include <vector>

namespace Velmora_Utils::AudioManagement {

// A global audio parameter and the value a scene gives it.
struct ParamValue {
    std::string m_paramName;
    float m_paramValue = 0;
};

// What the audio manager starts and sets when the scene of this name has loaded.
struct SceneAudiosContainer {
    std::string m_sceneName;
    std::vector<std::string> m_events;
    std::vector<ParamValue> m_params;
};

// The per-scene audio records, a JSON list of objects with the fields' names as keys.
// Throws std::runtime_error when the file is missing or malformed.
std::vector<SceneAudiosContainer> LoadSceneAudiosContainers(const std::string& path);
std::vector<SceneAudiosContainer> ParseSceneAudiosContainers(const std::string& jsonText);
// assets/audio/scene_audios.json
std::vector<SceneAudiosContainer> GameSceneAudiosContainers();

}  // namespace Velmora_Utils::AudioManagement
