#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioProject.h"
#include "engine/audio/Mixer.h"

namespace engine {

// No device: keeps every call and what it knows of every instance, for tests and headless
// runs. It can also mix offline on the simulated clock (RenderTo), for a WAV or a buffer.
class RecordingAudioBackend : public AudioBackend {
public:
    explicit RecordingAudioBackend(std::shared_ptr<const AudioProject> project);

    void Submit(const AudioCommand& command) override;
    void Advance(double seconds) override;
    const char* name() const override { return "recording"; }

    struct InstanceRecord {
        std::string path;
        bool source = false;
        int starts = 0;
        int stops = 0;
        bool lastStopFaded = false;
        bool released = false;
        std::map<std::string, float> params;  // last value set
        std::map<std::string, bool> instant;  // whether that set was instantaneous
    };
    // One readable line per call: "start event:/a #1", "stop event:/a #1 fade",
    // "param event:/a #1 play=1 instant", "global vol_fx=0.5", "bus Bus:/ volume=0",
    // "stop all Bus:/ immediate", "release event:/a #1".
    const std::vector<std::string>& calls() const { return m_calls; }
    const std::vector<AudioCommand>& commands() const { return m_commands; }
    const std::map<std::uint32_t, InstanceRecord>& instances() const { return m_instances; }
    const InstanceRecord* instance(std::uint32_t id) const;
    float global(const std::string& name, float fallback = -1) const;
    float busVolume(const std::string& path, float fallback = -1) const;
    int Count(const std::string& callPrefix) const;
    void ClearCalls();
    // With history off (long headless runs) it keeps only the live state: no call list, and
    // no record of released instances.
    void SetKeepHistory(bool keep) { m_keepHistory = keep; }

    // From now on every Advance mixes its share of samples and hands them to the sink.
    using Sink = std::function<void(const float* stereo, int frames)>;
    void RenderTo(Sink sink, int sampleRate = Mixer::DefaultSampleRate);
    Mixer* mixer() { return m_mixer.get(); }

private:
    std::string Describe(const AudioCommand& c) const;
    std::shared_ptr<const AudioProject> m_project;
    bool m_keepHistory = true;
    std::vector<std::string> m_calls;
    std::vector<AudioCommand> m_commands;
    using Records = std::map<std::uint32_t, InstanceRecord>;
    Records m_instances;
    std::vector<Records::node_type> m_spareRecords;  // forgotten ones, reused as they are
    // Last value set per global slot, with the order of the sets: slots are asked by name,
    // and the last set under that name answers. Made with the backend, so a first set of a
    // slot in the middle of a duel makes nothing.
    struct GlobalSet {
        float value = 0;
        std::uint64_t order = 0;  // 0: never set
    };
    std::vector<GlobalSet> m_globals;
    std::uint64_t m_globalSets = 0;
    std::map<std::string, float> m_busVolumes;
    std::unique_ptr<Mixer> m_mixer;
    Sink m_sink;
    std::vector<float> m_block;
    double m_clock = 0;
    std::int64_t m_rendered = 0;
};

}  // namespace engine
