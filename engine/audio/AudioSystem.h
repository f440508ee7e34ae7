#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioProject.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Service.h"

namespace engine {

class Engine;
class AudioSystem;

enum class StopMode { AllowFadeout, Immediate };
enum class PlaybackState { Idle, Playing, Stopping, Stopped };

// A bus of the audio project, by path: volume and stop-all.
class Bus {
public:
    Bus() = default;
    bool isValid() const { return m_system && m_index >= 0; }
    bool setVolume(float volume);
    float volume() const;
    bool stopAllEvents(StopMode mode);

private:
    friend class AudioSystem;
    AudioSystem* m_system = nullptr;
    int m_index = -1;
};

// The engine's own mixer parameters (plain audio sources), set by name.
class AudioMixer {
public:
    explicit AudioMixer(AudioSystem& system) : m_system(&system) {}
    bool SetFloat(const std::string& name, float value);
    bool GetFloat(const std::string& name, float& value) const;

private:
    AudioSystem* m_system;
};

// The audio layer on the main thread: event instances by path, one-shots, global parameters,
// buses. It keeps each instance's playback state on the simulated clock (a stopping event
// counts as playing until its fade-out ends) and sends commands to the backend.
class AudioSystem : public Service {
public:
    using InstanceId = std::uint32_t;

    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;
    static AudioSystem& Current();

    // --- project (the game's, unless a test gives its own); replacing it drops every instance
    void SetProject(std::shared_ptr<const AudioProject> project);
    const AudioProject& project();

    // --- output. The recording backend is the default and plays nothing.
    // The sound card, or, when there is none, the recording backend and one line on the log.
    bool OpenDevice();
    void UseRecording(const std::string& reason = "");
    // Headless: mixes everything played, on the frames' delta time, into a 16-bit stereo WAV.
    // Call it before the first scene plays anything. The file is complete on FinishWav or when
    // the engine ends.
    bool RenderToWav(const std::string& path);
    void RenderOffline(RecordingAudioBackend::Sink sink);
    // False when the file could not be written whole; wav() says why.
    bool FinishWav();
    const WavWriter& wav() const { return m_wav; }
    AudioBackend& backend();
    RecordingAudioBackend* recording();  // none while a device plays

    // --- instances. Id 0 is no instance.
    InstanceId CreateInstance(const std::string& path);
    InstanceId CreateSourceInstance(const std::string& name);
    void Start(InstanceId id);
    void Stop(InstanceId id, StopMode mode);
    // No one holds the instance any more: it plays on to its end, then goes.
    void Release(InstanceId id);
    PlaybackState State(InstanceId id) const;
    bool IsPlaying(InstanceId id) const;
    bool IsOneShot(InstanceId id) const;
    // The normal change glides over kParameterGlideSeconds; `instant` jumps.
    bool SetParameter(InstanceId id, const std::string& name, float value, bool instant = false);
    float GetParameter(InstanceId id, const std::string& name) const;
    // Create, start, release: an independent instance at the world origin.
    bool PlayOneShot(const std::string& path);
    int instanceCount() const { return static_cast<int>(m_instances.size()); }

    // --- global parameters and buses
    bool SetParameterByName(const std::string& name, float value, bool instant = false);
    float GetParameterByName(const std::string& name) const;  // NaN when unknown
    Bus GetBus(const std::string& path);
    AudioMixer mixer() { return AudioMixer(*this); }
    bool SetMixerFloat(const std::string& name, float value);
    bool GetMixerFloat(const std::string& name, float& value) const;

    void EndOfFrame() override;

private:
    // Sets a global or mixer parameter slot, clamped to its range.
    bool SetSlot(int slot, float value, bool instant);
    friend class Bus;
    struct Instance {
        bool source = false;
        int index = 0;
        const EventDescription* desc = nullptr;
        PlaybackState state = PlaybackState::Idle;
        double remaining = 0;
        bool released = false;
        float params[AudioProject::MaxLocalParams] = {};
    };
    InstanceId Create(bool source, int index);
    Instance* Find(InstanceId id);
    const Instance* Find(InstanceId id) const;
    void Send(const AudioCommand& c);
    void EnsureBackend();
    void StopAll(int bus, StopMode mode);
    bool Under(int bus, int ancestor) const;

    Engine& m_engine;
    std::shared_ptr<const AudioProject> m_project;
    std::unique_ptr<AudioBackend> m_backend;
    using Instances = std::map<InstanceId, Instance>;
    // Takes an instance out and keeps its node for the next one, so one-shots allocate nothing.
    Instances::iterator Forget(Instances::iterator it);
    Instances m_instances;
    std::vector<Instances::node_type> m_spareNodes;
    InstanceId m_nextId = 1;
    float m_globals[AudioProject::MaxGlobalSlots] = {};
    float m_busVolume[AudioProject::MaxBuses] = {};
    WavWriter m_wav;
};

}  // namespace engine
