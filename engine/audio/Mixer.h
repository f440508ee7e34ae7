#pragma once
#include <cstdint>
#include <memory>

#include "engine/audio/AudioCommand.h"
#include "engine/audio/AudioProject.h"
#include "engine/audio/Voice.h"

namespace engine {

// The software mixer: a fixed pool of voices, the global parameters and the bus volumes.
// Apply and Render run on one thread (the audio thread, or the main thread when rendering
// offline); neither allocates nor locks.
class Mixer {
public:
    static constexpr int MaxVoices = 64;
    static constexpr int DefaultSampleRate = 48000;
    // The master bus: the sum is lowered by this headroom (-1.5 dB), then a peak limiter holds
    // it under the ceiling (-0.5 dBFS). It reacts at once to a peak and lets go over
    // LimiterReleaseSeconds, so a mix that stays under the ceiling passes unchanged.
    static constexpr float MasterHeadroom = 0.8414f;
    static constexpr float MasterCeiling = 0.9441f;
    static constexpr float LimiterReleaseSeconds = 0.15f;

    explicit Mixer(std::shared_ptr<const AudioProject> project, int sampleRate = DefaultSampleRate);

    void Apply(const AudioCommand& command);
    // Writes `frames` interleaved stereo frames, each sample within +-MasterCeiling.
    void Render(float* stereo, int frames);

    int sampleRate() const { return m_rate; }
    const AudioProject& project() const { return *m_project; }
    const std::shared_ptr<const AudioProject>& sharedProject() const { return m_project; }

    // Inspection, from the mixing thread.
    int activeVoices() const;
    bool IsSounding(std::uint32_t instance) const;
    float GlobalValue(int slot) const { return m_globals[slot].current; }
    float LocalValue(std::uint32_t instance, int slot) const;
    float BusVolume(int bus) const { return m_busVolume[bus]; }
    float LimiterGain() const { return m_limiterGain; }  // 1 while nothing is being held down
    int SectionOf(std::uint32_t instance) const;         // -1 when not sounding

private:
    Voice* Find(std::uint32_t instance);
    const Voice* Find(std::uint32_t instance) const;
    Voice& Allocate();
    bool Under(int bus, int ancestor) const;
    void Limit(float* out, int frames);

    std::shared_ptr<const AudioProject> m_project;
    int m_rate;
    std::uint64_t m_order = 0;
    Voice m_voices[MaxVoices];
    GlidingValue m_globals[AudioProject::MaxGlobalSlots];
    float m_busVolume[AudioProject::MaxBuses];
    float m_busGain[AudioProject::MaxBuses];
    float m_left[kMixBlock], m_right[kMixBlock];
    float m_limiterGain = 1;
    float m_limiterRelease;  // per-sample step of the gain back towards 1
};

}  // namespace engine
