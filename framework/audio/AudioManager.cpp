/*
 * Sounds are looked up by event path in a map that Awake fills from the emitters below this
 * object. Awake then subscribes to scene loads and applies the saved audio switch. From there on,
 * a loaded scene's record and the public methods go through the same lookup, and m_on decides
 * whether a start request is heard. The map must be filled before a scene record plays its events.
 */
#include "framework/audio/AudioManager.h"

#include "engine/core/ClassState.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/storage/Settings.h"

namespace Velmora_Utils::AudioManagement {

namespace {
engine::ClassState::Registrar s_reset{[] { AudioManager::Instance = nullptr; }};

void Missing(const std::string& path) {
    engine::Debug::LogWarning("Event \"" + path + "\" does not exist");
}
}  // namespace

void AudioManager::Awake() {
    if (!Instance) {
        engine::DontDestroyOnLoad(&gameObject());
        Instance = this;
    }
    m_bus = gameObject().engine().GetService<engine::AudioSystem>().GetBus("Bus:/");
    m_eventEmitters.clear();
    RegisterAllEvents();
    // The handler holds a weak reference, so a call that comes after the manager is gone does
    // nothing.
    engine::Weak<AudioManager> self(this);
    m_sceneLoadedHandler = gameObject().engine().AddSceneLoaded(
        [self](const engine::Scene& scene, engine::LoadSceneMode mode) {
            if (AudioManager* m = self.get()) m->OnSceneLoaded(scene, mode);
        });
    InitializeState();
}

void AudioManager::OnDestroy() {
    if (m_sceneLoadedHandler) gameObject().engine().RemoveSceneLoaded(m_sceneLoadedHandler);
    m_sceneLoadedHandler = 0;
}

void AudioManager::RegisterAllEvents() {
    for (auto* emitter : gameObject().GetComponentsInChildren<engine::AudioEventEmitter>(true)) {
        // emplace leaves an existing entry alone, so for a duplicate path the iterator points to
        // the first emitter, which the error names.
        auto [it, added] = m_eventEmitters.emplace(emitter->m_event, emitter);
        if (!added)
            engine::Debug::LogError("Event \"" + emitter->m_event + "\" has two emitters under " +
                                    gameObject().name + "; the first one (on " +
                                    it->second->gameObject().name + ") is kept");
    }
}

void AudioManager::InitializeState() {
    engine::Settings& settings = engine::Settings::Current();
    if (!settings.HasKey("Audio")) {
        // On a first run the switch is stored as on, and m_on keeps its default of true.
        settings.SetInt("Audio", 1);
        return;
    }
    // Loaded inverted because SetAudioState flips it before applying: a stored 1 gives false here
    // and true after the call, and a stored 0 ends up off with the bus silenced.
    m_on = settings.GetInt("Audio") != 1;
    SetAudioState();
}

void AudioManager::SetAudioState() {
    m_on = !m_on;
    engine::Settings::Current().SetInt("Audio", m_on ? 1 : 0);
    m_bus.setVolume(m_on ? 1.0f : 0.0f);
    // Switching off ends the running events instead of only muting them, so switching on again
    // restores the volume but restarts nothing.
    if (!m_on) m_bus.stopAllEvents(engine::StopMode::Immediate);
}

void AudioManager::OnSceneLoaded(const engine::Scene& scene, engine::LoadSceneMode) {
    for (const SceneAudiosContainer& record : m_sceneAudiosContainers) {
        if (record.m_sceneName != scene.name) continue;
        // Parameters go first, so the events start with the scene's values already set.
        for (const ParamValue& p : record.m_params) SetParam(p.m_paramName, p.m_paramValue);
        for (const std::string& path : record.m_events) PlayEvent(path);
        // The first record with the scene's name wins; later ones of the same name are ignored.
        return;
    }
}

// Silent on a miss, so each caller words its own warning.
engine::AudioEventEmitter* AudioManager::Registered(const std::string& path) const {
    auto it = m_eventEmitters.find(path);
    return it == m_eventEmitters.end() ? nullptr : it->second;
}

engine::AudioEventEmitter* AudioManager::GetEvent(const std::string& path) {
    engine::AudioEventEmitter* e = Registered(path);
    if (!e)
        engine::Debug::LogWarning("Event \"" + path +
                                  "\" does not exist. NULL is returned by default");
    return e;
}

void AudioManager::PlayEvent(const std::string& path) {
    engine::AudioEventEmitter* e = Registered(path);
    if (!e) return Missing(path);
    // An event that is already playing carries on without a restart, which lets a track continue
    // when the next scene lists it too. A request made while audio is off is dropped, not kept for
    // later.
    if (!e->IsPlaying() && m_on) e->Play();
}

void AudioManager::PlayEventOneShot(const std::string& path) {
    // The emitter only proves that the path is known; the sound itself is played by the audio
    // system, so calls can overlap with a playing emitter.
    if (!Registered(path)) return Missing(path);
    if (m_on) gameObject().engine().GetService<engine::AudioSystem>().PlayOneShot(path);
}

void AudioManager::StopEvent(const std::string& path) {
    engine::AudioEventEmitter* e = Registered(path);
    if (!e) return Missing(path);
    e->Stop();
}

void AudioManager::SetParam(const std::string& name, float value) {
    gameObject().engine().GetService<engine::AudioSystem>().SetParameterByName(name, value);
}

}  // namespace Velmora_Utils::AudioManagement
