#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioEventEmitter.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "framework/audio/SceneAudiosContainer.h"

namespace Velmora_Utils::AudioManagement {

// The one gateway through which the game plays sound: an emitter per event path under its
// own object, per-scene set-up after every scene load, and the audio switch.
class AudioManager : public engine::Component {
public:
    // The first manager created; never cleared while the application runs.
    static inline AudioManager* Instance = nullptr;

    bool m_on = true;
    std::vector<SceneAudiosContainer> m_sceneAudiosContainers;  // editor data
    std::unordered_map<std::string, engine::AudioEventEmitter*> m_eventEmitters;
    engine::Bus m_bus;

    // The registered emitter, or none (with a warning).
    engine::AudioEventEmitter* GetEvent(const std::string& path);
    void PlayEvent(const std::string& path);
    void PlayEventOneShot(const std::string& path);
    void StopEvent(const std::string& path);
    void SetParam(const std::string& name, float value);
    void SetAudioState();

    void Awake() override;
    void OnDestroy() override;

private:
    void InitializeState();
    void RegisterAllEvents();
    void OnSceneLoaded(const engine::Scene& scene, engine::LoadSceneMode mode);
    engine::AudioEventEmitter* Registered(const std::string& path) const;

    int m_sceneLoadedHandler = 0;
};

}  // namespace Velmora_Utils::AudioManagement
