/*
 * Builds the manager's object tree from the project's event list, one child object with an emitter
 * per event, so that the manager's Awake can find and register them.
 */
#include "framework/audio/AudioManagerBuilder.h"

#include "engine/audio/AudioSystem.h"

namespace Velmora_Utils::AudioManagement {

AudioManager* BuildAudioManager(engine::Engine& engine, const engine::AudioProject& project,
                                std::vector<SceneAudiosContainer> records,
                                const std::string& name) {
    // Opened before any object is created: if the manager woke at AddComponent, it would find no
    // emitters and no scene records.
    engine::Engine::BuildScope build(engine);
    engine::GameObject* root = engine.CreateObject(name);
    auto* manager = root->AddComponent<AudioManager>();
    manager->m_sceneAudiosContainers = std::move(records);
    for (const engine::EventDescription& e : project.events) {
        // "event:/a/fx_step" gives "fx_step"; a path without a slash is used whole, since npos + 1
        // wraps to 0.
        std::string child = e.path.substr(e.path.find_last_of('/') + 1);
        auto* emitter = engine.CreateObject(child, root)->AddComponent<engine::AudioEventEmitter>();
        emitter->m_event = e.path;
        emitter->m_allowFadeout = e.stopFadesOut;
    }
    return manager;
}

AudioManager* BuildGameAudioManager(engine::Engine& engine) {
    auto& audio = engine.GetService<engine::AudioSystem>();
    return BuildAudioManager(engine, audio.project(), GameSceneAudiosContainers());
}

}  // namespace Velmora_Utils::AudioManagement
